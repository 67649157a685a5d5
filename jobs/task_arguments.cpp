/*
 * Copies a task's output settings into the ConversionSettings record, field by field. Every output
 * field is assigned, so a record reused from an earlier task keeps none of its output values. A
 * field added to OutputSettings is not copied unless it is also listed here.
 */
#include "jobs/task_arguments.h"

void FillOutputFields(const OutputSettings& o, ConversionSettings& s) {
    s.width = o.width;
    s.height = o.height;
    s.frame_rate = o.frame_rate;
    s.video_bitrate = o.video_bitrate;
    s.vcodec = o.vcodec;
    s.aspect = o.aspect;
    s.format = o.format;
    s.target = o.target;
    s.author = o.author;
    s.album = o.album;
    s.comment = o.comment;
    s.year = o.year;
    s.track = o.track;
    s.bitexact = o.bitexact;
    s.level = o.level;
    s.coder = o.coder;
    s.bitrate_tolerance = o.bitrate_tolerance;
    s.buffer_size = o.buffer_size;
    s.max_rate = o.max_rate;
    s.gop_size = o.gop_size;
    s.video_disabled = o.video_disabled;
    s.audio_bitrate = o.audio_bitrate;
    s.channels = o.channels;
    s.volume = o.volume;
    s.sample_rate = o.sample_rate;
    s.acodec = o.acodec;
    s.video_profile = o.video_profile;
    s.quality = o.quality;
    s.size_limit_mb = o.size_limit_mb;
    s.encoder_speed = o.encoder_speed;
    s.max_width = o.max_width;
    s.max_height = o.max_height;
    s.max_frame_rate = o.max_frame_rate;
}
