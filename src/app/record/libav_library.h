// FFmpeg's libraries (libavformat, libavcodec, libavutil), loaded the first
// time a video is made rather than when the program starts: with the
// encoders they bring (x264, VP9, ...) they are over a hundred shared
// libraries, which the dynamic linker took 25 ms to load at every start, for
// the few runs that make a video. Built against the headers of the version
// the program was compiled with; the sonames are theirs.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <string>

namespace spindrel::app {

// The functions the video sink calls.
// clang-format off
#define SPINDREL_LIBAV_FUNCTIONS(X) \
  X(av_buffer_create) \
  X(av_dict_free) \
  X(av_free) \
  X(av_dict_set) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_unref) \
  X(av_interleaved_write_frame) \
  X(av_log_set_level) \
  X(av_malloc) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_rescale_ts) \
  X(av_strerror) \
  X(av_write_trailer) \
  X(avcodec_alloc_context3) \
  X(avcodec_find_encoder_by_name) \
  X(avcodec_free_context) \
  X(avcodec_open2) \
  X(avcodec_parameters_from_context) \
  X(avcodec_receive_packet) \
  X(avcodec_send_frame) \
  X(avformat_alloc_output_context2) \
  X(avformat_free_context) \
  X(avformat_new_stream) \
  X(avformat_write_header) \
  X(avio_alloc_context) \
  X(avio_context_free) \
  X(avio_flush)
// clang-format on

struct Libav {
#define SPINDREL_LIBAV_POINTER(name) decltype(&::name) name = nullptr;
  SPINDREL_LIBAV_FUNCTIONS(SPINDREL_LIBAV_POINTER)
#undef SPINDREL_LIBAV_POINTER
};

// The libraries, loaded on the first call (later calls give the same
// answer); nullptr with a reason naming the Debian packages when they are
// missing.
const Libav* LoadLibav(std::string& error);

}  // namespace spindrel::app
