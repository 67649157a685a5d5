// The character references of XML values: what the files write for the characters that would end a value or
// a tag, and back.
#pragma once

#include <string>
#include <string_view>

// `text` with &amp; &lt; &gt; &quot; &apos; and numeric references (&#233; &#xE9;) replaced by their
// characters (UTF-8); anything that is no such reference stays as written.
std::string XmlDecoded(std::string_view text);

// `text` with & < > " written as references, so that a quoted value holds it whole.
std::string XmlEncoded(std::string_view text);
