// The pixel aspect an H.264 stream's sequence header states, read from the header itself: the decoder keeps
// to itself a pixel aspect it finds invalid, and a stream that states one (10000:1) loses its references
// at every picture, since to the decoder the header changes with each of them.
#pragma once

extern "C" {
#include <libavcodec/codec_par.h>
}

// The pixel aspect the first sequence header in `par`'s extradata (avcC or Annex B) states; {0, 0} when
// it states none, the stream is not H.264, or the header cannot be read.
AVRational stated_pixel_aspect(const AVCodecParameters* par);
