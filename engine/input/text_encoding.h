// The character set of a subtitle file that is not UTF-8. Subtitles made before UTF-8 was usual are in the
// Windows code page of their language, and the libraries drop every line that is not UTF-8.
#pragma once

#include <string>

// The encoding to read the text file `path` in: empty for UTF-8 (plain ASCII included) and for files whose
// byte order mark names their encoding, else "WINDOWS-1251" for Cyrillic text and "WINDOWS-1252" (Western
// European) for the rest. An unreadable file is empty: the reader says why.
std::string legacy_text_encoding(const std::string& path);

// A person's name for `encoding` ("Windows-1252 (Western European)").
std::string text_encoding_name(const std::string& encoding);
