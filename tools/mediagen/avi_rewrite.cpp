/*
 * Edits the header fields and indexes of an existing AVI file. Each public function reads the
 * whole file into memory and parses its RIFF chunk tree with walk into an AviLayout. The layout
 * holds every chunk in file order and, for each stream, the data offsets of its strh and strf. The
 * function then patches little-endian fields at fixed offsets in those chunks and writes the whole
 * buffer back. No function changes the file's size, so every offset in the layout stays valid
 * while patching. The functions are independent, and each one applied after another reads the file
 * the previous one wrote.
 */
#include "tools/mediagen/avi_rewrite.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

namespace mediagen {
namespace {

// The whole file in memory: the generator's clips are a few megabytes at most.
using Bytes = std::vector<uint8_t>;

bool read_file(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching end of file sets only eof and fail, which are expected here; only bad() marks a
    // read error.
    return !in.bad();
}

bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Little-endian 32-bit read; the caller keeps at + 4 within b.
uint32_t get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put32(Bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void put16(Bytes& b, size_t at, uint16_t value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A view into b's bytes. It stays valid only while b is neither resized nor destroyed, which holds
// because the rewrites only patch bytes in place.
std::string_view fourcc(const Bytes& b, size_t at) {
    return {reinterpret_cast<const char*>(b.data() + at), 4};
}

// One chunk: its id at `at`, its data at `at + 8`. For RIFF and LIST, `list_type` is the four characters
// that begin the data and the children follow them.
struct Chunk {
    // size is the chunk's stated data size, excluding its 8-byte id and size header.
    size_t at = 0, size = 0;
    std::string_view id, list_type;
    size_t data() const { return at + 8; }
};

// Calls `visit` on every chunk between `begin` and `end`, descending into lists after visiting them.
// Returns false when a chunk runs past its parent.
bool walk(const Bytes& b, size_t begin, size_t end, const std::function<void(const Chunk&)>& visit) {
    size_t at = begin;
    while (at + 8 <= end) {
        Chunk chunk;
        chunk.at = at;
        chunk.id = fourcc(b, at);
        chunk.size = get32(b, at + 4);
        // Written as end - at - 8, which cannot underflow because the loop guarantees at + 8 <=
        // end; a chunk claiming more than its parent holds stops the whole walk.
        if (chunk.size > end - at - 8) return false;
        const bool is_list = chunk.id == "RIFF" || chunk.id == "LIST";
        if (is_list && chunk.size >= 4) chunk.list_type = fourcc(b, at + 8);
        visit(chunk);
        // Children start after the 4-byte list type, at at + 12, and end where the list's data
        // ends. A failure inside any nested list propagates up.
        if (is_list && chunk.size >= 4 && !walk(b, at + 12, at + 8 + chunk.size, visit)) return false;
        // Chunks are padded to an even length: a 5-byte chunk at 100 is followed by the next chunk
        // at 100 + 8 + 5 + 1 = 114.
        at += 8 + chunk.size + (chunk.size & 1);
    }
    return true;
}

// The chunks the rewrites need, with the streams in header order.
struct AviLayout {
    struct Stream {
        size_t strh = 0, strf = 0; // data offsets
        std::string_view type;     // "vids", "auds"
    };
    std::vector<Stream> streams;
    std::vector<Chunk> chunks; // every chunk, in file order
};

bool read_layout(const Bytes& b, AviLayout* layout) {
    if (b.size() < 12 || fourcc(b, 0) != "RIFF" || fourcc(b, 8) != "AVI ") return false;
    const bool whole = walk(b, 0, b.size(), [&](const Chunk& chunk) {
        layout->chunks.push_back(chunk);
        // Each strl list opens a new stream, and the strh and strf chunks seen after it belong to
        // the latest stream, so streams follow header order. Chunks before the first strl only go
        // into chunks.
        if (chunk.id == "LIST" && chunk.list_type == "strl") layout->streams.emplace_back();
        if (layout->streams.empty()) return;
        AviLayout::Stream& stream = layout->streams.back();
        // Only a stream's first strh is kept, and only if it has at least 48 bytes, enough for the
        // last field the rewrites touch at offset 44. Its first four bytes are the stream type.
        if (chunk.id == "strh" && chunk.size >= 48 && !stream.strh) {
            stream.strh = chunk.data();
            stream.type = fourcc(b, chunk.data());
        }
        if (chunk.id == "strf" && !stream.strf) stream.strf = chunk.data();
    });
    // Refused when a chunk overruns its parent or no stream list exists; the functions below rely
    // on at least one stream.
    return whole && !layout->streams.empty();
}

} // namespace

bool avi_count_audio_in_bytes(const std::string& path, double audio_seconds, std::string* error) {
    Bytes b;
    AviLayout layout;
    if (!read_file(path, &b) || !read_layout(b, &layout)) return *error = "cannot read back " + path, false;
    // Only the first audio stream is changed: the loop returns as soon as it has handled one.
    for (size_t n = 0; n < layout.streams.size(); ++n) {
        const AviLayout::Stream& stream = layout.streams[n];
        if (stream.type != "auds") continue;
        // Stream numbers above 99 cannot be written as the two-digit chunk id below.
        if (!stream.strf || n > 99) return *error = path + " has no audio format", false;
        // The stream's data chunks are called "NNwb", NN its number.
        const char id[] = {char('0' + n / 10), char('0' + n % 10), 'w', 'b'};
        uint64_t total = 0;
        for (const Chunk& chunk : layout.chunks)
            if (chunk.id == std::string_view(id, 4)) total += chunk.size;
        // The byte rate is the sound's total data size over its length, rounded to the nearest
        // integer: 160000 bytes over 10 seconds give 16000.
        const auto byte_rate = static_cast<uint32_t>(std::llround(total / audio_seconds));
        // No data, a rate that rounds to 0, or more bytes than dwLength can hold are all refused.
        if (!total || !byte_rate || total > UINT32_MAX) return *error = path + " has no sound", false;
        // With a scale of 1 and a sample size of 1, each unit of the rate is one byte, so a stream
        // position in bytes divided by byte_rate gives seconds.
        put32(b, stream.strh + 20, 1);                            // dwScale
        put32(b, stream.strh + 24, byte_rate);                    // dwRate
        put32(b, stream.strh + 32, static_cast<uint32_t>(total)); // dwLength, in bytes now
        put32(b, stream.strh + 44, 1);                            // dwSampleSize
        put32(b, stream.strf + 8, byte_rate);                     // nAvgBytesPerSec
        put16(b, stream.strf + 12, 1); // nBlockAlign: a demuxer prefers it to the sample size
        if (!write_file(path, b)) return *error = "cannot rewrite " + path, false;
        return true;
    }
    return *error = path + " has no audio stream", false;
}

bool avi_divide_audio_ticks(const std::string& path, int divisor, std::string* error) {
    Bytes b;
    AviLayout layout;
    if (!read_file(path, &b) || !read_layout(b, &layout)) return *error = "cannot read back " + path, false;
    for (const AviLayout::Stream& stream : layout.streams) {
        if (stream.type != "auds") continue;
        // Multiplied in 64 bits so that the product can be checked against the 32-bit field before
        // it is stored: 44100 x 100 = 4410000.
        const uint64_t rate = uint64_t(get32(b, stream.strh + 24)) * uint64_t(divisor);
        // Offset 44 of strh is dwSampleSize. Only a stream with sample size 0, counted one packet
        // per unit, is changed.
        if (get32(b, stream.strh + 44) != 0)
            return *error = path + ": the audio is not counted in packets", false;
        if (!rate || rate > UINT32_MAX) return *error = path + ": the audio's rate cannot be raised", false;
        put32(b, stream.strh + 24, static_cast<uint32_t>(rate)); // dwRate
        if (!write_file(path, b)) return *error = "cannot rewrite " + path, false;
        return true;
    }
    return *error = path + " has no audio stream", false;
}

bool avi_remove_index(const std::string& path, std::string* error) {
    Bytes b;
    AviLayout layout;
    if (!read_file(path, &b) || !read_layout(b, &layout)) return *error = "cannot read back " + path, false;
    constexpr uint32_t has_index = 0x10, must_use_index = 0x20; // AVIF_HASINDEX, AVIF_MUSTUSEINDEX
    bool header = false;
    for (const Chunk& chunk : layout.chunks) {
        if (chunk.id == "avih" && chunk.size >= 16) {
            // Offset 12 of the avih data is its flags word; both index flags are cleared and all
            // other bits kept.
            put32(b, chunk.data() + 12, get32(b, chunk.data() + 12) & ~(has_index | must_use_index));
            header = true;
        }
        // "ix" followed by a digit matches the per-stream index chunks such as ix00 or ix01.
        const bool standard_index = chunk.id.substr(0, 2) == "ix" && chunk.id[2] >= '0' && chunk.id[2] <= '9';
        // Only the four-character id changes, so the chunk keeps its size and bytes and nothing in
        // the file moves.
        if (chunk.id == "idx1" || chunk.id == "indx" || standard_index) std::memcpy(&b[chunk.at], "JUNK", 4);
    }
    // The flags are cleared even when no index chunk was found; only a missing main header is an
    // error.
    if (!header) return *error = path + " has no main header", false;
    if (!write_file(path, b)) return *error = "cannot rewrite " + path, false;
    return true;
}

bool avi_announce_length(const std::string& path, double seconds, std::string* error) {
    Bytes b;
    AviLayout layout;
    if (!read_file(path, &b) || !read_layout(b, &layout)) return *error = "cannot read back " + path, false;
    uint32_t frames = 0;
    for (const AviLayout::Stream& stream : layout.streams) {
        // Each stream's length is restated in its own units as seconds x rate / scale: 25 frames a
        // second (scale 1, rate 25) over 2 seconds gives 50. Audio at 44100 over the same 2
        // seconds gives 88200.
        const uint32_t scale = get32(b, stream.strh + 20), rate = get32(b, stream.strh + 24);
        if (!scale || !rate) return *error = path + " has a stream without a rate", false;
        const auto length = static_cast<uint32_t>(std::llround(seconds * rate / scale));
        put32(b, stream.strh + 32, length); // dwLength, in the stream's units
        // The first video stream's length becomes the frame count. Without video it stays 0 and is
        // written as 0 below.
        if (stream.type == "vids" && !frames) frames = length;
    }
    for (const Chunk& chunk : layout.chunks) {
        // The avih data holds dwTotalFrames at offset 16, and the OpenDML dmlh chunk holds the
        // same count at its start.
        if (chunk.id == "avih" && chunk.size >= 20) put32(b, chunk.data() + 16, frames); // dwTotalFrames
        if (chunk.id == "dmlh" && chunk.size >= 4) put32(b, chunk.data(), frames);       // dwTotalFrames
    }
    if (!write_file(path, b)) return *error = "cannot rewrite " + path, false;
    return true;
}

} // namespace mediagen
