#include "tools/mediagen/program_stream_rewrite.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace mediagen {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t clock_wrap = int64_t{1} << 33;

// A 33-bit time stamp as PES headers store it: 4 prefix bits, then 3, 15 and 15 bits each followed by a
// marker bit.
int64_t get_stamp(const Bytes& b, size_t at) {
    return int64_t(b[at] >> 1 & 7) << 30 | int64_t(b[at + 1]) << 22 | int64_t(b[at + 2] >> 1) << 15 |
           int64_t(b[at + 3]) << 7 | int64_t(b[at + 4] >> 1);
}

void put_stamp(Bytes& b, size_t at, int64_t stamp) {
    stamp = (stamp % clock_wrap + clock_wrap) % clock_wrap;
    b[at] = static_cast<uint8_t>((b[at] & 0xF0) | (stamp >> 29 & 0x0E) | 1);
    b[at + 1] = static_cast<uint8_t>(stamp >> 22);
    b[at + 2] = static_cast<uint8_t>((stamp >> 14 & 0xFE) | 1);
    b[at + 3] = static_cast<uint8_t>(stamp >> 7);
    b[at + 4] = static_cast<uint8_t>((stamp << 1 & 0xFE) | 1);
}

// Where a PES packet's time stamps lie: `pts` and `dts` are offsets of their five bytes, 0 when absent.
struct Stamps {
    size_t pts = 0, dts = 0;
};

// Reads the header of the PES packet whose data (after the length field) runs from `at` to `end`, in the
// MPEG-2 layout when its first byte says so, else in the MPEG-1 one.
Stamps find_stamps(const Bytes& b, size_t at, size_t end) {
    Stamps stamps;
    if (at + 3 <= end && (b[at] & 0xC0) == 0x80) {
        const int flags = b[at + 1] >> 6;
        if (flags >= 2 && at + 8 <= end) stamps.pts = at + 3;
        if (flags == 3 && at + 13 <= end) stamps.dts = at + 8;
        return stamps;
    }
    while (at < end && b[at] == 0xFF) // stuffing
        ++at;
    if (at + 2 <= end && (b[at] & 0xC0) == 0x40) at += 2; // decoder buffer size
    if (at < end && (b[at] & 0xF0) == 0x20 && at + 5 <= end) stamps.pts = at;
    if (at < end && (b[at] & 0xF0) == 0x30 && at + 10 <= end) stamps.pts = at, stamps.dts = at + 5;
    return stamps;
}

} // namespace

bool program_stream_move_picture_times(const std::string& path, int picture, int64_t pts_ticks,
                                       int64_t dts_ticks, std::string* error) {
    Bytes b;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return *error = "cannot read back " + path, false;
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int pictures = 0;
    size_t at = 0;
    while (at + 4 <= b.size()) {
        if (b[at] != 0 || b[at + 1] != 0 || b[at + 2] != 1) {
            ++at; // not at a start code: look for the next one
            continue;
        }
        const uint8_t code = b[at + 3];
        if (code == 0xBA) { // pack header, MPEG-2 (with stuffing) or MPEG-1
            if (at + 14 > b.size()) break;
            at += (b[at + 4] & 0xC0) == 0x40 ? 14 + (b[at + 13] & 7) : 12;
            continue;
        }
        if (code < 0xBB || at + 6 > b.size()) { // end code, or a start code inside data
            at += 4;
            continue;
        }
        const size_t data = at + 6;
        const size_t end = std::min(b.size(), data + (size_t(b[at + 4]) << 8 | b[at + 5]));
        if (code >= 0xE0 && code <= 0xEF) {
            const Stamps stamps = find_stamps(b, data, end);
            if (stamps.pts && pictures++ == picture) {
                if (!stamps.dts && pts_ticks != dts_ticks)
                    return *error = "picture " + std::to_string(picture) + " of " + path +
                                    " has no decoding time to keep apart from its presentation time",
                           false;
                put_stamp(b, stamps.pts, get_stamp(b, stamps.pts) + (stamps.dts ? pts_ticks : dts_ticks));
                if (stamps.dts) put_stamp(b, stamps.dts, get_stamp(b, stamps.dts) + dts_ticks);
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
                if (!out.flush()) return *error = "cannot rewrite " + path, false;
                return true;
            }
        }
        at = end;
    }
    return *error = path + " has no video picture " + std::to_string(picture), false;
}

} // namespace mediagen
