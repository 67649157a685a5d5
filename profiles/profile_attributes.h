// A profile as its attributes: the form the profile file holds and the one a task's settings are kept in, so
// that a setting written once reads back the same way wherever it is stored.
#pragma once

#include "profiles/output_settings.h"
#include "profiles/xml_node.h"

#include <map>
#include <string>
#include <vector>

// Attribute name to value, as a <profile> element carries them (without its "name").
using ProfileAttributes = std::map<std::string, std::string>;

// A profile with its name, as the user's own profile file and an exported file hold it.
struct NamedProfile {
    std::string name;
    ProfileAttributes attributes;
};

// The attributes that make the profile reader give back `settings`: codecs and the aspect by the names the
// boxes show ("H.264", "AAC-LC", "Keep shape"), numbers in the C locale; a value left at "not given" writes
// no attribute.
ProfileAttributes ProfileAttributesOf(const OutputSettings& settings);

// `settings` (reset by the caller) as the profile reader makes them from `profile`'s attributes.
void ApplyProfileNode(const XmlNode& profile, OutputSettings& settings);
// The same for attributes held outside a document.
void ApplyProfileAttributes(const ProfileAttributes& attributes, OutputSettings& settings);

// The attributes of every <profile> of the document's profile list, in file order; a profile without a name
// is left out.
class XmlDocument;
std::vector<NamedProfile> ProfilesOf(XmlDocument& document);
