/*
 * Reads a whole ASF file into memory and inserts two things. A new stream bit rate properties
 * object goes right after the header object's fixed 30 bytes, and one extended stream properties
 * object per stream is appended to the end of the header extension. The file is then written back
 * in place. A walk over the header's child objects finds the header extension and adds the
 * inserted byte count to the file size stored in the file properties object. The header's size and
 * object count and the extension's sizes are raised to match. All multi-byte fields are
 * little-endian.
 */
#include "tools/mediagen/asf_rewrite.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace mediagen {
namespace {

using Bytes = std::vector<uint8_t>;
using Guid = std::array<uint8_t, 16>;

// The objects' GUIDs as they lie in the file.
constexpr Guid header_object{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid file_properties{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                               0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid stream_bit_rates{0xCE, 0x75, 0xF8, 0x7B, 0x8D, 0x46, 0xD1, 0x11,
                                0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2};
constexpr Guid header_extension{0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid extended_stream_properties{0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43,
                                          0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A};
constexpr size_t header_object_size = 30;    // GUID, size, object count, two reserved bytes
constexpr size_t extension_object_size = 46; // GUID, size, reserved GUID and word, data size
// Size of each extended stream properties object built below. Only its GUID, its size at 16, its
// bit rate at 40 and its stream number at 72 are written; every other byte stays zero.
constexpr size_t extended_properties_size = 88;

// Little-endian read of `bytes` bytes at `at`, accumulating from the last byte down: {0x10, 0x02}
// gives 0x0210. The caller keeps at + bytes within b.
uint64_t get_le(const Bytes& b, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b[at + i];
    return value;
}

// Little-endian write of the low `bytes` bytes of value; higher bits are dropped.
void put_le(Bytes& b, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bounds-checked, so a GUID test near the end of the buffer is false instead of reading past it.
bool is(const Bytes& b, size_t at, const Guid& guid) {
    return at + 16 <= b.size() &&
           std::equal(guid.begin(), guid.end(), b.begin() + static_cast<ptrdiff_t>(at));
}

} // namespace

bool asf_declare_bit_rates(const std::string& path, const std::vector<int64_t>& bit_rates,
                           std::string* error) {
    Bytes b;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return *error = "cannot read back " + path, false;
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // At most 127 rates, because each stream number is stored in the low 7 bits of its field.
    if (b.size() < header_object_size || !is(b, 0, header_object) || bit_rates.size() > 127)
        return *error = path + " is not an ASF file", false;

    // Object: GUID, size, count, then per stream its number (low 7 bits of a 16-bit field) and rate.
    Bytes object(16 + 8 + 2 + 6 * bit_rates.size());
    std::copy(stream_bit_rates.begin(), stream_bit_rates.end(), object.begin());
    // The size field counts the whole object, including its GUID and this field: two streams give
    // 16 + 8 + 2 + 12 = 38 bytes.
    put_le(object, 16, object.size(), 8);
    put_le(object, 24, bit_rates.size(), 2);
    for (size_t i = 0; i < bit_rates.size(); ++i) {
        put_le(object, 26 + 6 * i, i + 1, 2); // ASF numbers streams from 1
        // Rates beyond the 32-bit field are clamped to UINT32_MAX rather than wrapping.
        put_le(object, 28 + 6 * i, static_cast<uint32_t>(std::min<int64_t>(bit_rates[i], UINT32_MAX)), 4);
    }

    // The extended stream properties of each stream, which carry its data bit rate too; they belong in the
    // header extension object.
    Bytes extended(extended_properties_size * bit_rates.size());
    for (size_t i = 0; i < bit_rates.size(); ++i) {
        const size_t at = extended_properties_size * i;
        std::copy(extended_stream_properties.begin(), extended_stream_properties.end(),
                  extended.begin() + static_cast<ptrdiff_t>(at));
        // The stream numbers start at 1, as in the bit rate object, so entry i of both objects
        // describes the same stream.
        put_le(extended, at + 16, extended_properties_size, 8);
        put_le(extended, at + 40, static_cast<uint32_t>(std::min<int64_t>(bit_rates[i], UINT32_MAX)), 4);
        put_le(extended, at + 72, i + 1, 2);
    }

    const uint64_t header_size = get_le(b, 16, 8);
    const uint64_t object_count = get_le(b, 24, 4);
    // header_size is read before any insertion, and it must fit in the buffer so that the walk
    // below stays inside it.
    if (header_size > b.size()) return *error = path + " has a damaged header", false;
    size_t extension = 0;
    // Each child object starts with a 16-byte GUID and an 8-byte size. A size under 24, or one
    // running past the header, ends the walk, so a damaged object stops the search instead of
    // looping forever or overrunning.
    for (size_t at = header_object_size; at + 24 <= header_size;) {
        const uint64_t size = get_le(b, at + 16, 8);
        if (size < 24 || size > header_size - at) break;
        // The file properties object states the file's size; it grows with the header.
        if (is(b, at, file_properties) && size >= 48)
            put_le(b, at + 40, get_le(b, at + 40, 8) + object.size() + extended.size(), 8);
        // If several header extensions occur, the last one found is used.
        if (is(b, at, header_extension) && size >= extension_object_size) extension = at;
        at += size;
    }
    // The walk starts at offset 30, so an extension found there is never at 0, and 0 means none
    // was found.
    if (!extension) return *error = path + " has no header extension", false;
    const uint64_t extension_size = get_le(b, extension + 16, 8);
    put_le(b, extension + 16, extension_size + extended.size(), 8);
    // The field at 42 is the size of the extension's data, which grows by the same amount as the
    // object.
    put_le(b, extension + 42, get_le(b, extension + 42, 4) + extended.size(), 4);
    // Inserted at the extension's old end before the bit rate object is inserted nearer the start,
    // so extension and extension_size still point at the right bytes.
    b.insert(b.begin() + static_cast<ptrdiff_t>(extension + extension_size), extended.begin(),
             extended.end());

    // The header grows by both insertions, but its object count grows by one only: the extended
    // objects lie inside the extension, not directly in the header.
    put_le(b, 16, header_size + object.size() + extended.size(), 8);
    put_le(b, 24, object_count + 1, 4);
    b.insert(b.begin() + header_object_size, object.begin(), object.end());

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out.flush()) return *error = "cannot rewrite " + path, false;
    return true;
}

} // namespace mediagen
