// Sources whose sound is damaged the way a bad copy damages it: a generated clip with the payload of every
// sound packet overwritten, its headers and picture left whole.
#pragma once

#include <string>

// Copies `source` to `damaged` with every sound packet's bytes after its first `kept_bytes` set to zero.
// False when the source cannot be read or holds no sound packet found in its bytes.
bool ZeroSoundPackets(const std::string& source, const std::string& damaged, int kept_bytes = 0);
