/*
 * Reads the pixel aspect an H.264 stream states, straight from the sequence parameter set (SPS) in
 * its extradata. stated_pixel_aspect finds SPS units in avcC or Annex B framing and hands each to
 * sps_aspect. sps_aspect strips emulation prevention bytes through payload, then walks the SPS
 * fields with BitReader up to the VUI aspect ratio. Running past the end of the bytes at any point
 * gives {0, 0}.
 */
#include "engine/picture/stated_pixel_aspect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Bits of a NAL unit's payload, emulation prevention bytes removed; reading past the end gives zeros and
// marks the reader failed.
class BitReader {
  public:
    explicit BitReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool failed() const { return m_failed; }
    uint32_t bit() {
        if (m_at >= m_bytes.size() * 8) {
            m_failed = true;
            return 0;
        }
        const uint32_t value = (m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1;
        ++m_at;
        return value;
    }
    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    // Exp-Golomb: count zeros up to the first 1, then the value is 2^zeros - 1 plus that many
    // further bits; 00111 gives zeros 2, bits 3, so 6. Thirty-two zeros mark the reader failed.
    uint32_t ue() {
        int zeros = 0;
        while (!bit() && !m_failed && zeros < 32)
            ++zeros;
        if (zeros >= 32) m_failed = true;
        return m_failed ? 0 : (uint32_t(1) << zeros) - 1 + bits(zeros);
    }
    // Signed mapping of ue: 1, 2, 3, 4 become 1, -1, 2, -2, and 0 stays 0.
    int32_t se() {
        const uint32_t value = ue();
        return value & 1 ? int32_t((value + 1) / 2) : -int32_t(value / 2);
    }

  private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_failed = false;
};

// A 03 after two zero bytes is dropped and the count restarts, so 00 00 03 01 becomes 00 00 01.
std::vector<uint8_t> payload(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

// Only consumes the deltas; once next reaches 0, the list's remaining entries carry no more bits.
void skip_scaling_list(BitReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && !r.failed(); ++j) {
        if (next != 0) next = (last + r.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// The aspect of one SPS NAL unit (header byte included).
AVRational sps_aspect(const uint8_t* nal, size_t size) {
    // Needs nal_unit_type 7 (SPS) and room for profile, flags and level.
    if (size < 4 || (nal[0] & 0x1F) != 7) return {0, 0};
    BitReader r(payload(nal + 1, size - 1));
    const uint32_t profile = r.bits(8);
    r.bits(16); // constraint flags, level
    r.ue();     // seq_parameter_set_id
    // These profiles carry chroma format, bit depths and scaling matrices before the frame-number
    // field.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138 ||
        profile == 139 || profile == 134 || profile == 135) {
        const uint32_t chroma = r.ue();
        if (chroma == 3) r.bit();
        r.ue();
        r.ue();
        r.bit();
        if (r.bit()) // seq_scaling_matrix_present_flag
            for (int i = 0; i < (chroma != 3 ? 8 : 12) && !r.failed(); ++i)
                if (r.bit()) skip_scaling_list(r, i < 6 ? 16 : 64);
    }
    r.ue(); // log2_max_frame_num_minus4
    const uint32_t poc_type = r.ue();
    if (poc_type == 0) {
        r.ue();
    } else if (poc_type == 1) {
        r.bit();
        r.se();
        r.se();
        const uint32_t cycle = r.ue();
        for (uint32_t i = 0; i < cycle && i < 256 && !r.failed(); ++i)
            r.se();
    }
    r.ue();  // max_num_ref_frames
    r.bit(); // gaps_in_frame_num_value_allowed_flag
    // Picture width in macroblocks and height in map units.
    r.ue();
    r.ue();
    if (!r.bit()) r.bit(); // frame_mbs_only_flag, mb_adaptive_frame_field_flag
    r.bit();               // direct_8x8_inference_flag
    if (r.bit())
        for (int i = 0; i < 4; ++i)
            r.ue(); // cropping
    // Short-circuits: VUI present flag, then aspect_ratio_info_present_flag.
    if (!r.bit() || !r.bit()) return {0, 0}; // no VUI, or no aspect in it
    const uint32_t idc = r.bits(8);
    // Table E-1 of H.264: the pixel aspects an index stands for.
    static const AVRational table[] = {{0, 1},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                       {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                       {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};
    AVRational aspect{0, 0};
    // 255 states the aspect as two 16-bit numbers; table index 14 gives 4:3; other indexes give
    // {0, 0}.
    if (idc == 255) {
        aspect.num = int(r.bits(16));
        aspect.den = int(r.bits(16));
    } else if (idc < sizeof table / sizeof table[0]) {
        aspect = table[idc];
    }
    // A reader that overran discards even a value it found.
    return r.failed() ? AVRational{0, 0} : aspect;
}

} // namespace

AVRational stated_pixel_aspect(const AVCodecParameters* par) {
    if (!par || par->codec_id != AV_CODEC_ID_H264 || !par->extradata || par->extradata_size < 8)
        return {0, 0};
    const uint8_t* data = par->extradata;
    const size_t size = size_t(par->extradata_size);
    // avcC starts with version byte 1; anything else is read as start-code framed.
    if (data[0] == 1) {
        // avcC: the count of sequence headers in the low five bits of byte 5, each after its 16-bit length.
        const int count = data[5] & 0x1F;
        size_t at = 6;
        for (int i = 0; i < count && at + 2 <= size; ++i) {
            const size_t length = size_t(data[at]) << 8 | data[at + 1];
            // A length past the data ends the search.
            if (at + 2 + length > size) break;
            const AVRational aspect = sps_aspect(data + at + 2, length);
            // The first SPS that states an aspect wins; one that states none lets the next be
            // tried.
            if (aspect.den != 0 || aspect.num != 0) return aspect;
            at += 2 + length;
        }
        return {0, 0};
    }
    // Annex B: units after 00 00 01 start codes.
    for (size_t at = 0; at + 3 < size; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1) continue;
        size_t end = at + 3;
        while (end + 2 < size &&
               !(data[end] == 0 && data[end + 1] == 0 && (data[end + 2] == 1 || data[end + 2] == 0)))
            ++end;
        // No later start code: the unit runs to the end of the data.
        if (end + 2 >= size) end = size;
        if ((data[at + 3] & 0x1F) == 7) return sps_aspect(data + at + 3, end - at - 3);
        // With the loop's increment, the search resumes at the next start code.
        at = end - 1;
    }
    return {0, 0};
}
