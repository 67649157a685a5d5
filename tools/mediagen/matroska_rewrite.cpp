/*
 * Rewrites a finished Matroska file in place. It reads every byte, walks EBML elements from each
 * top-level Segment through Clusters and BlockGroups, and overwrites the 16-bit relative time of
 * chosen blocks of one track. Only those two bytes per block change, so no size or offset
 * elsewhere needs updating. Blocks of the track are counted in stored order across the whole file,
 * and the file is written back only when exactly `count` were moved.
 */
#include "tools/mediagen/matroska_rewrite.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace mediagen {
namespace {

using Bytes = std::vector<uint8_t>;

// Ids keep their length-marker bits, as `read_vint` returns them with `keep_marker`. For example,
// a first byte of 0x1F marks a four-byte id.
constexpr uint32_t segment_id = 0x18538067, cluster_id = 0x1F43B675, timecode_id = 0xE7,
                   simple_block_id = 0xA3, block_group_id = 0xA0, block_id = 0xA1;

bool read_file(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file reads as true with no bytes; `bad()` catches a read error partway.
    return !in.bad();
}

bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// An EBML variable-length number at `at`: its length in bytes (0 when malformed), and its value with the
// length marker kept (`keep_marker`, as element ids are written) or removed (sizes). An unknown size (all
// value bits set) comes out as UINT64_MAX.
int read_vint(const Bytes& b, size_t at, bool keep_marker, uint64_t* value) {
    // A zero first byte would need a length above eight, so it counts as malformed.
    if (at >= b.size() || b[at] == 0) return 0;
    int length = 1;
    // The length is the leading zero bits plus one: 0x81 gives 1, and 0x40 gives 2.
    while (!(b[at] & (0x80 >> (length - 1))))
        ++length;
    if (at + size_t(length) > b.size()) return 0;
    uint64_t v = keep_marker ? b[at] : b[at] & (0xFF >> length);
    // A one-byte size of 0xFF leaves 0x7F after the marker is removed, which matches here and
    // means unknown size.
    bool all_ones = v == (0xFFu >> length);
    for (int i = 1; i < length; ++i) {
        v = v << 8 | b[at + size_t(i)];
        all_ones = all_ones && b[at + size_t(i)] == 0xFF;
    }
    *value = !keep_marker && all_ones ? UINT64_MAX : v;
    return length;
}

struct Element {
    uint32_t id = 0;
    size_t data = 0, end = 0;
};

// The element at `at` inside a parent that ends at `limit`; false when it is malformed.
bool read_element(const Bytes& b, size_t at, size_t limit, Element* element) {
    uint64_t id = 0, size = 0;
    const int id_length = read_vint(b, at, true, &id);
    if (!id_length) return false;
    const int size_length = read_vint(b, at + size_t(id_length), false, &size);
    if (!size_length) return false;
    element->id = uint32_t(id);
    element->data = at + size_t(id_length) + size_t(size_length);
    // An unknown size runs to the parent's end; any element overrunning its parent is refused.
    element->end = size == UINT64_MAX ? limit : element->data + size;
    return element->end <= limit;
}

struct BlockMover {
    const Bytes* bytes;
    int track, first, count;
    int64_t target_ms;
    // `seen` counts this track's blocks over the whole walk. A non-empty `problem` stops every
    // walk.
    int seen = 0, moved = 0;
    std::string problem;

    // A block's header: the track number, then the time relative to the cluster's.
    void block(Bytes& b, size_t at, size_t end, int64_t cluster_ms) {
        uint64_t number = 0;
        const int length = read_vint(b, at, false, &number);
        // The header needs the track number plus two time bytes. Blocks of other tracks are
        // neither counted nor changed.
        if (!length || at + size_t(length) + 2 > end || int(number) != track) return;
        const int index = seen++;
        if (index < first || index >= first + count) return;
        const int64_t relative = target_ms - cluster_ms;
        // With a target of 40000 ms and a cluster at 5000 ms, the offset is 35000, which is above
        // 32767 and refused.
        if (relative < INT16_MIN || relative > INT16_MAX) {
            problem = "a stray time lies too far from its cluster's time";
            return;
        }
        const size_t field = at + size_t(length);
        // Big-endian two's complement: -1 is written as 0xFF 0xFF.
        b[field] = uint8_t(uint16_t(relative) >> 8);
        b[field + 1] = uint8_t(relative);
        ++moved;
    }

    void walk(Bytes& b, size_t at, size_t end, int64_t cluster_ms) {
        while (at < end && problem.empty()) {
            Element e;
            if (!read_element(b, at, end, &e)) {
                problem = "the file's elements do not fit together";
                return;
            }
            // Segments and BlockGroups are entered with the same cluster time; every other element
            // is skipped whole.
            if (e.id == segment_id || e.id == block_group_id) {
                walk(b, e.data, e.end, cluster_ms);
            } else if (e.id == cluster_id) {
                // The cluster's own time comes before its blocks (after a checksum, when there is one).
                int64_t time = 0;
                Element child;
                for (size_t at_child = e.data; at_child < e.end && read_element(b, at_child, e.end, &child);
                     at_child = child.end) {
                    if (child.id != timecode_id) continue;
                    // The timecode is a big-endian unsigned number: 0x13 0x88 gives 5000 ms. A
                    // cluster without one counts from 0.
                    for (size_t i = child.data; i < child.end; ++i)
                        time = time << 8 | b[i];
                    break;
                }
                walk(b, e.data, e.end, time);
            } else if (e.id == simple_block_id || e.id == block_id) {
                block(b, e.data, e.end, cluster_ms);
            }
            at = e.end;
        }
    }
};

} // namespace

bool matroska_move_block_times(const std::string& path, int track_number, int first, int count,
                               double seconds, std::string* error) {
    Bytes b;
    if (!read_file(path, &b)) return *error = "cannot read back " + path, false;
    // The muxer's time scale: a millisecond a tick.
    BlockMover mover{&b, track_number, first, count, std::llround(seconds * 1000)};
    size_t at = 0;
    while (at < b.size() && mover.problem.empty()) {
        Element e;
        // A malformed top-level element ends the scan quietly. Non-Segment elements such as the
        // EBML header are stepped over.
        if (!read_element(b, at, b.size(), &e)) break;
        if (e.id == segment_id) mover.walk(b, e.data, e.end, 0);
        at = e.end;
    }
    if (!mover.problem.empty()) return *error = path + ": " + mover.problem, false;
    // Fewer matching blocks than requested also lands here, and the file on disk is still
    // untouched.
    if (mover.moved != count)
        return *error = path + " has no such blocks of track " + std::to_string(track_number), false;
    if (!write_file(path, b)) return *error = "cannot rewrite " + path, false;
    return true;
}

} // namespace mediagen
