/*
 * Reads which curve pictures are coded for and what their HDR metadata says of brightness, from a
 * stream's side data or a decoded picture's. From these it derives a tone-mapping peak, a text for
 * a person and default YUV matrices. Both brightness readers share read_mastering and
 * read_content_light, which pass each figure through plausible_nits, so a damaged figure reads as
 * 0, the same as none stated.
 */
#include "engine/picture/picture_light.h"

extern "C" {
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
}

#include <cmath>

namespace {

// The peak peak_nits_for_tone_mapping falls back to for PQ and HLG when the metadata states none.
constexpr int usual_hdr_peak_nits = 1000;
// Beyond the PQ curve's own end a stated figure is damaged metadata, not light.
constexpr int brightest_coded_nits = 10000;

// Rounded nits for a figure from 1 to 10000, else 0: 999.6 becomes 1000, while 0.5 and 12000
// become 0.
int plausible_nits(double nits) {
    return nits >= 1 && nits <= brightest_coded_nits ? int(std::lround(nits)) : 0;
}

void read_mastering(const AVMasteringDisplayMetadata* mastering, StatedBrightness* brightness) {
    // The luminance is read only when it is flagged present and its denominator is nonzero;
    // otherwise the mastering peak stays 0.
    if (mastering && mastering->has_luminance && mastering->max_luminance.den)
        brightness->mastering_peak_nits = plausible_nits(av_q2d(mastering->max_luminance));
}

void read_content_light(const AVContentLightMetadata* light, StatedBrightness* brightness) {
    if (!light) return;
    brightness->content_peak_nits = plausible_nits(light->MaxCLL);
    brightness->frame_average_nits = plausible_nits(light->MaxFALL);
}

} // namespace

PictureLight light_of_transfer(AVColorTransferCharacteristic transfer) {
    if (transfer == AVCOL_TRC_SMPTE2084) return PictureLight::pq;
    if (transfer == AVCOL_TRC_ARIB_STD_B67) return PictureLight::hlg;
    return PictureLight::standard;
}

StatedBrightness stated_brightness_of_stream(const AVStream* stream) {
    StatedBrightness brightness;
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    // Side data shorter than the struct is not read, so a truncated record leaves its figures at
    // 0.
    if (data && size >= sizeof(AVMasteringDisplayMetadata))
        read_mastering(reinterpret_cast<const AVMasteringDisplayMetadata*>(data), &brightness);
    data = av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
    if (data && size >= sizeof(AVContentLightMetadata))
        read_content_light(reinterpret_cast<const AVContentLightMetadata*>(data), &brightness);
    return brightness;
}

StatedBrightness stated_brightness_of_picture(const AVFrame* picture) {
    StatedBrightness brightness;
    if (const AVFrameSideData* side =
            av_frame_get_side_data(picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        side && side->size >= sizeof(AVMasteringDisplayMetadata))
        read_mastering(reinterpret_cast<const AVMasteringDisplayMetadata*>(side->data), &brightness);
    if (const AVFrameSideData* side = av_frame_get_side_data(picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        side && side->size >= sizeof(AVContentLightMetadata))
        read_content_light(reinterpret_cast<const AVContentLightMetadata*>(side->data), &brightness);
    return brightness;
}

int peak_nits_for_tone_mapping(PictureLight light, const StatedBrightness& brightness) {
    if (light == PictureLight::standard) return 0;
    if (brightness.content_peak_nits > 0) return brightness.content_peak_nits;
    if (brightness.mastering_peak_nits > 0) return brightness.mastering_peak_nits;
    return usual_hdr_peak_nits;
}

DolbyVisionRecord dolby_vision_of_stream(const AVStream* stream) {
    DolbyVisionRecord record;
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DOVI_CONF, &size);
    // Without a record of the full size, the profile stays -1, which describe_picture_light and
    // without_standard_base read as no Dolby Vision.
    if (!data || size < sizeof(AVDOVIDecoderConfigurationRecord)) return record;
    const auto* config = reinterpret_cast<const AVDOVIDecoderConfigurationRecord*>(data);
    record.profile = config->dv_profile;
    record.base_compatibility = config->dv_bl_signal_compatibility_id;
    return record;
}

std::string describe_picture_light(PictureLight light, const StatedBrightness& brightness,
                                   const DolbyVisionRecord& dolby_vision) {
    if (dolby_vision.profile >= 0) {
        std::string text = "Dolby Vision " + std::to_string(dolby_vision.profile);
        // A compatibility of 0 adds no number, so profile 5 reads "Dolby Vision 5 (no standard
        // base)", while profile 8 with 4 reads "Dolby Vision 8.4 (HLG base)". Other values keep
        // the numbers without a label.
        if (dolby_vision.base_compatibility > 0)
            text += "." + std::to_string(dolby_vision.base_compatibility);
        switch (dolby_vision.base_compatibility) {
        case 0:
            return text + " (no standard base)";
        case 1:
        case 6:
            return text + " (HDR10 base)";
        case 2:
            return text + " (SDR base)";
        case 4:
            return text + " (HLG base)";
        default:
            return text;
        }
    }
    if (light == PictureLight::hlg) return "HDR (HLG)";
    if (light != PictureLight::pq) return {};
    // MaxCLL is named before the mastering peak, as in peak_nits_for_tone_mapping, but there is no
    // 1000-nit default here: with neither stated, the text is "HDR (PQ)".
    const int peak =
        brightness.content_peak_nits > 0 ? brightness.content_peak_nits : brightness.mastering_peak_nits;
    return peak > 0 ? "HDR (PQ, " + std::to_string(peak) + " nits)" : "HDR (PQ)";
}

AVColorSpace matrix_as_read(AVColorSpace stated, int height) {
    switch (stated) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return stated;
    default:
        // Any other stated matrix, unspecified included, is chosen by height: 576 lines read as
        // SMPTE 170M, 720 and 1080 as BT.709.
        return height < 720 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
    }
}

AVColorSpace output_matrix(int height) {
    return height < 720 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
}
