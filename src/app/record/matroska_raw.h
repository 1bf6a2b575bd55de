// Raw frames with their time stamps in a Matroska stream, for the ffmpeg
// program to read from a pipe: a header naming the frame size and layout
// (V_UNCOMPRESSED with its four-character colour space), then one cluster
// per frame, stamped to the microsecond. Only what ffmpeg's reader needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spindrel::app {

// The stream's header. `fourcc`: "I420" (planar 4:2:0), "444P" (planar
// 4:4:4), "BGR\0" (32-bit pixels).
std::vector<std::uint8_t> MatroskaRawHeader(int width, int height, const char (&fourcc)[5]);

// What goes before a frame of `bytes` bytes shown at `micros`.
std::vector<std::uint8_t> MatroskaRawFrameHead(std::int64_t micros, std::size_t bytes);

}  // namespace spindrel::app
