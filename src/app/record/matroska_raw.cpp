/*
 * Writes the EBML bytes of a minimal Matroska stream. Every size uses the eight-byte form and
 * every unsigned value eight bytes, so an element's length follows from its body without working
 * out a shortest encoding. The header is the EBML element, a Segment of unknown size, an info
 * element and one video track. Each frame then becomes a cluster of its own, whose head
 * MatroskaRawFrameHead builds and whose pixel bytes the caller writes right after it.
 */
#include "app/record/matroska_raw.h"

#include <cstring>

namespace spindrel::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutId(Bytes& out, std::uint32_t id) {
  // The id is written big-endian in as few bytes as its value needs. For example, 0x4286 gives 42
  // 86, and 0x1A45DFA3 gives four bytes.
  int n = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
  while (n-- > 0) out.push_back(static_cast<std::uint8_t>(id >> (8 * n)));
}

// A size in the eight-byte form.
void PutSize(Bytes& out, std::uint64_t size) {
  // A 0x01 marker, then the size in seven big-endian bytes. For example, 5 gives 01 00 00 00 00 00
  // 00 05.
  out.push_back(0x01);
  for (int i = 6; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
}

void PutElement(Bytes& out, std::uint32_t id, const Bytes& body) {
  PutId(out, id);
  PutSize(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

void PutUint(Bytes& out, std::uint32_t id, std::uint64_t value) {
  Bytes body;
  // Always eight big-endian bytes, so a value of 1 is 00 00 00 00 00 00 00 01.
  for (int i = 7; i >= 0; --i) body.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  PutElement(out, id, body);
}

void PutString(Bytes& out, std::uint32_t id, const char* text, std::size_t length) {
  PutElement(out, id, Bytes(text, text + length));
}

void PutString(Bytes& out, std::uint32_t id, const char* text) { PutString(out, id, text, std::strlen(text)); }

}  // namespace

std::vector<std::uint8_t> MatroskaRawHeader(int width, int height, const char (&fourcc)[5]) {
  Bytes out;
  Bytes ebml;
  PutUint(ebml, 0x4286, 1);  // EBMLVersion
  PutUint(ebml, 0x42F7, 1);  // EBMLReadVersion
  PutUint(ebml, 0x42F2, 4);  // EBMLMaxIDLength
  PutUint(ebml, 0x42F3, 8);  // EBMLMaxSizeLength
  PutString(ebml, 0x4282, "matroska");
  PutUint(ebml, 0x4287, 4);  // DocTypeVersion
  PutUint(ebml, 0x4285, 2);  // DocTypeReadVersion
  PutElement(out, 0x1A45DFA3, ebml);

  PutId(out, 0x18538067);  // Segment, of unknown size: it ends with the stream
  out.insert(out.end(), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Bytes info;
  PutUint(info, 0x2AD7B1, 1000);  // TimestampScale: microseconds
  PutString(info, 0x4D80, "spindrel");
  PutString(info, 0x5741, "spindrel");
  PutElement(out, 0x1549A966, info);

  Bytes video;
  PutUint(video, 0xB0, static_cast<std::uint64_t>(width));
  PutUint(video, 0xBA, static_cast<std::uint64_t>(height));
  // Exactly four bytes with no terminator, so the zero that ends "BGR\0" is part of the code.
  PutString(video, 0x2EB524, fourcc, 4);  // ColourSpace
  Bytes track;
  PutUint(track, 0xD7, 1);    // TrackNumber
  PutUint(track, 0x73C5, 1);  // TrackUID
  PutUint(track, 0x83, 1);    // TrackType: video
  PutUint(track, 0x9C, 0);    // FlagLacing
  PutString(track, 0x86, "V_UNCOMPRESSED");
  PutElement(track, 0xE0, video);
  Bytes tracks;
  PutElement(tracks, 0xAE, track);
  PutElement(out, 0x1654AE6B, tracks);
  return out;
}

// The Timestamp element is 1 + 8 + 8 = 17 bytes, and the SimpleBlock's id, size and block header
// are 1 + 8 + 4 = 13. The cluster body before the pixels is therefore 30 bytes.
std::vector<std::uint8_t> MatroskaRawFrameHead(std::int64_t micros, std::size_t bytes) {
  Bytes cluster;
  PutUint(cluster, 0xE7, static_cast<std::uint64_t>(micros));  // Timestamp
  PutId(cluster, 0xA3);                                        // SimpleBlock
  // The block's size counts its four-byte header as well as the frame.
  PutSize(cluster, bytes + 4);
  cluster.insert(cluster.end(), {0x81, 0x00, 0x00, 0x80});  // track 1, at the cluster's time, a key frame
  Bytes out;
  PutId(out, 0x1F43B675);  // Cluster
  // The cluster's size includes the frame bytes the caller writes after this head. For example, 30
  // + bytes.
  PutSize(out, cluster.size() + bytes);
  out.insert(out.end(), cluster.begin(), cluster.end());
  return out;
}

}  // namespace spindrel::app
