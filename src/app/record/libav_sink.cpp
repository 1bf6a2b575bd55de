/*
 * Encodes the pictures it is given into a video, using FFmpeg functions loaded at Open. Open picks
 * the encoder and muxer named by encoding_ and sets the encoder up from encoding_ and timeline_.
 * It then routes the muxer's I/O into a PendingFile through WriteToFile and SeekInFile, and writes
 * the header. Write holds back each picture until the next one arrives. EncodeHeld then asks
 * timeline_ for the stamps covering the held picture, wraps its bytes in a reference-counted
 * buffer and hands it to Send, which drains the encoder's packets into the muxer. Finish encodes
 * the last picture, drains the encoder, writes the trailer, and commits or discards the file.
 */
#include "app/record/libav_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace spindrel::app {
namespace {

std::string AvError(const Libav* av, int code) {
  // The buffer starts zeroed, so the result is always a terminated string.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av->av_strerror(code, text, sizeof text);
  return text;
}

AVPixelFormat PixelFormatOf(FrameLayout layout) {
  // kBgr0 breaks out to the shared return below, which also serves any value outside the enum.
  switch (layout) {
    case FrameLayout::kYuv420: return AV_PIX_FMT_YUV420P;
    case FrameLayout::kYuv444: return AV_PIX_FMT_YUV444P;
    case FrameLayout::kBgr0: break;
  }
  return AV_PIX_FMT_BGR0;
}

// The container's writes and seeks, into the pending file.
int WriteToFile(void* opaque, std::uint8_t* data, int size) {
  // opaque is &file_, passed to avio_alloc_context in Open.
  const int fd = static_cast<const PendingFile*>(opaque)->fd();
  int done = 0;
  // write may be short, so the loop continues from where it stopped. EINTR retries the write. A
  // zero-byte write counts as ENOSPC so the loop cannot spin.
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : ENOSPC);
    done += static_cast<int>(n);
  }
  return size;
}

std::int64_t SeekInFile(void* opaque, std::int64_t offset, int whence) {
  const int fd = static_cast<const PendingFile*>(opaque)->fd();
  // AVSEEK_SIZE asks for the file's length rather than a move, so fstat answers it.
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  // AVSEEK_FORCE is only a hint, so it is masked off to leave a plain SEEK_SET, SEEK_CUR or
  // SEEK_END for lseek.
  const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// The frame's bytes stay alive while the encoder holds a reference to them.
void ReleaseBytes(void* opaque, std::uint8_t* /*data*/) {
  // opaque is the heap shared_ptr made in EncodeHeld. Deleting it drops the encoder's share of the
  // vector.
  delete static_cast<std::shared_ptr<std::vector<std::uint8_t>>*>(opaque);
}

}  // namespace

// maker_ takes encoding_, which the member order initializes first.
LibavSink::LibavSink(RecordFormat format, VideoOptions options)
    : encoding_(ChooseEncoding(format, options.size, options.quality)),
      timeline_(options.rate),
      maker_(encoding_, options.size),
      bytes_(std::make_shared<std::vector<std::uint8_t>>()) {}

LibavSink::~LibavSink() { Close(); }

void LibavSink::Close() {
  // Without av_ there is nothing to free, and no function to free it with.
  if (av_ == nullptr) return;
  if (muxer_ != nullptr) {
    if (muxer_->pb != nullptr) {
      // The muxer may have replaced the buffer given to avio_alloc_context, so the current
      // pb->buffer is freed. avio_context_free does not free it.
      av_->av_free(muxer_->pb->buffer);
      av_->avio_context_free(&muxer_->pb);
    }
    av_->avformat_free_context(muxer_);
    muxer_ = nullptr;
  }
  // These functions take the pointer's address and set it to null. A second Close, from the
  // destructor after Finish, therefore frees nothing again.
  av_->avcodec_free_context(&encoder_);
  av_->av_frame_free(&frame_);
  av_->av_packet_free(&packet_);
  stream_ = nullptr;
}

bool LibavSink::Open(const std::string& path, std::string& error) {
  av_ = LoadLibav(error);
  if (av_ == nullptr) return false;
  av_->av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = av_->avcodec_find_encoder_by_name(encoding_.encoder.c_str());
  if (codec == nullptr) {
    error = "this FFmpeg has no " + encoding_.encoder + " encoder";
    return false;
  }
  // The container is chosen by muxer name, not guessed from the path.
  if (av_->avformat_alloc_output_context2(&muxer_, nullptr, encoding_.muxer.c_str(), nullptr) < 0 ||
      muxer_ == nullptr) {
    error = "this FFmpeg cannot write " + encoding_.muxer;
    return false;
  }
  encoder_ = av_->avcodec_alloc_context3(codec);
  frame_ = av_->av_frame_alloc();
  packet_ = av_->av_packet_alloc();
  stream_ = av_->avformat_new_stream(muxer_, nullptr);
  if (encoder_ == nullptr || frame_ == nullptr || packet_ == nullptr || stream_ == nullptr) {
    error = "out of memory";
    return false;
  }
  const TimeBase tb = timeline_.timeBase();
  const TimeBase rate = timeline_.frameRate();
  encoder_->width = encoding_.width;
  encoder_->height = encoding_.height;
  encoder_->pix_fmt = PixelFormatOf(encoding_.layout);
  encoder_->time_base = AVRational{static_cast<int>(tb.num), static_cast<int>(tb.den)};
  encoder_->framerate = AVRational{static_cast<int>(rate.num), static_cast<int>(rate.den)};
  encoder_->sample_aspect_ratio = AVRational{encoding_.aspectNum, encoding_.aspectDen};
  encoder_->thread_count = 0;  // as many as the encoder finds useful
  if (encoding_.bt709) {
    encoder_->colorspace = AVCOL_SPC_BT709;
    encoder_->color_primaries = AVCOL_PRI_BT709;
    encoder_->color_trc = AVCOL_TRC_BT709;
    encoder_->color_range = AVCOL_RANGE_MPEG;
  }
  // Containers that want codec headers up front get them as extradata instead of in the stream.
  if ((muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* settings = nullptr;
  for (const auto& [name, value] : encoding_.options) av_->av_dict_set(&settings, name.c_str(), value.c_str(), 0);
  // avcodec_open2 removes the options it used from settings. The dictionary is freed whether
  // opening succeeded or not.
  int rc = av_->avcodec_open2(encoder_, codec, &settings);
  av_->av_dict_free(&settings);
  if (rc < 0) {
    error = "cannot start the " + encoding_.encoder + " encoder: " + AvError(av_, rc);
    return false;
  }
  rc = av_->avcodec_parameters_from_context(stream_->codecpar, encoder_);
  if (rc < 0) {
    error = AvError(av_, rc);
    return false;
  }
  stream_->time_base = encoder_->time_base;
  stream_->sample_aspect_ratio = encoder_->sample_aspect_ratio;
  // With a variable rate, no average frame rate is declared.
  if (!timeline_.variable()) stream_->avg_frame_rate = encoder_->framerate;
  // The file is made only after the encoder has started, so an unknown encoder or bad option
  // leaves no file behind.
  if (!file_.Open(path, error)) return false;
  constexpr int kBufferSize = 1 << 20;
  auto* buffer = static_cast<unsigned char*>(av_->av_malloc(kBufferSize));
  if (buffer != nullptr) {
    muxer_->pb = av_->avio_alloc_context(buffer, kBufferSize, 1, &file_, nullptr, &WriteToFile, &SeekInFile);
    // A context that could not be made does not own the buffer, so it is freed here.
    if (muxer_->pb == nullptr) av_->av_free(buffer);
  }
  if (muxer_->pb == nullptr) {
    error = "out of memory";
    return false;
  }
  rc = av_->avformat_write_header(muxer_, nullptr);
  if (rc < 0) {
    error = "cannot write the " + encoding_.muxer + " header: " + AvError(av_, rc);
    return false;
  }
  headerWritten_ = true;
  // The fields are set again in EncodeHeld because av_frame_unref resets them.
  frame_->format = encoder_->pix_fmt;
  frame_->width = encoding_.width;
  frame_->height = encoding_.height;
  return true;
}

bool LibavSink::Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) {
  // The previous picture stood until this one's start, so only now is its length known. For
  // example, a picture at 0 ms followed by one at 40 ms is encoded with end 40 ms.
  if (holding_ && !EncodeHeld(start, error)) return false;
  held_ = picture;
  heldStart_ = start;
  heldRefreshes_ = refreshes;
  holding_ = true;
  return true;
}

bool LibavSink::EncodeHeld(Nanos end, std::string& error) {
  holding_ = false;
  const auto frames = timeline_.FramesOf(heldStart_, heldRefreshes_, end);
  // With no stamps, the picture is dropped and the shared bytes are left untouched.
  if (frames.empty()) return true;
  // The encoder may still hold the last frame's bytes: change a copy then.
  if (bytes_.use_count() > 1) bytes_ = std::make_shared<std::vector<std::uint8_t>>(*bytes_);
  maker_.Make(held_, *bytes_);
  av_->av_frame_unref(frame_);
  frame_->format = encoder_->pix_fmt;
  frame_->width = encoding_.width;
  frame_->height = encoding_.height;
  // The buffer points at the vector's memory without copying. Its opaque is a new shared_ptr that
  // keeps the vector alive until ReleaseBytes runs. READONLY keeps the encoder from writing into
  // it.
  frame_->buf[0] =
      av_->av_buffer_create(bytes_->data(), bytes_->size(), &ReleaseBytes,
                            new std::shared_ptr<std::vector<std::uint8_t>>(bytes_), AV_BUFFER_FLAG_READONLY);
  if (frame_->buf[0] == nullptr) {
    error = "out of memory";
    return false;
  }
  // All planes live in the one vector, at the offsets and strides the maker laid out.
  for (int i = 0; i < maker_.planes(); ++i) {
    frame_->data[i] = bytes_->data() + maker_.planeOffset(i);
    frame_->linesize[i] = maker_.planeStride(i);
  }
  frame_->sample_aspect_ratio = encoder_->sample_aspect_ratio;
  if (encoding_.bt709) {
    frame_->colorspace = AVCOL_SPC_BT709;
    frame_->color_primaries = AVCOL_PRI_BT709;
    frame_->color_trc = AVCOL_TRC_BT709;
    frame_->color_range = AVCOL_RANGE_MPEG;
  }
  // One picture can be sent under several stamps. Encoders may delay and reorder packets, so each
  // stamp's duration is kept by pts until Send meets the packet carrying it.
  for (const VideoTimeline::Frame& f : frames) {
    frame_->pts = f.pts;
    durations_[f.pts] = f.duration;
    if (!Send(frame_, error)) return false;
  }
  // Drops only frame_'s own reference. The encoder keeps whatever references it took.
  av_->av_frame_unref(frame_);
  return true;
}

bool LibavSink::Send(const AVFrame* frame, std::string& error) {
  int rc = av_->avcodec_send_frame(encoder_, frame);
  if (rc < 0) {
    error = "the " + encoding_.encoder + " encoder failed: " + AvError(av_, rc);
    return false;
  }
  for (;;) {
    rc = av_->avcodec_receive_packet(encoder_, packet_);
    // EAGAIN means the encoder needs more input. AVERROR_EOF comes after the null frame has
    // drained it. Both end this call without error.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      error = "the " + encoding_.encoder + " encoder failed: " + AvError(av_, rc);
      return false;
    }
    // The lookup uses the pts in the encoder's time base, so it must come before the rescale.
    // Erasing the entry keeps the map from growing.
    if (const auto d = durations_.find(packet_->pts); d != durations_.end()) {
      packet_->duration = d->second;
      durations_.erase(d);
    }
    // The muxer may have set its own stream time base while writing the header, so pts, dts and
    // duration are converted.
    av_->av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    rc = av_->av_interleaved_write_frame(muxer_, packet_);
    if (rc < 0) {
      error = "cannot write the video: " + AvError(av_, rc);
      return false;
    }
  }
}

bool LibavSink::Finish(Nanos end, std::string& error) {
  if (!headerWritten_) {
    error = "the video was never begun";
    return false;
  }
  // Each step runs only if the one before succeeded. Send(nullptr) makes the encoder emit the
  // packets it still holds.
  bool ok = !holding_ || EncodeHeld(end, error);
  if (ok) ok = Send(nullptr, error);
  if (ok) {
    const int rc = av_->av_write_trailer(muxer_);
    if (rc < 0) {
      error = "cannot complete the video: " + AvError(av_, rc);
      ok = false;
    }
  }
  // The flush runs even after a failure. pb->error replaces the message only when nothing failed
  // earlier, so the first error is the one reported.
  if (muxer_ != nullptr && muxer_->pb != nullptr) {
    av_->avio_flush(muxer_->pb);
    if (ok && muxer_->pb->error < 0) {
      error = "cannot write the video: " + AvError(av_, muxer_->pb->error);
      ok = false;
    }
  }
  // The libav structures are freed before the file is named. file_ still holds the descriptor.
  Close();
  // Complete: it gets its name. Otherwise it goes.
  if (ok) {
    ok = file_.Commit(error);
  } else {
    file_.Discard();
  }
  return ok;
}

}  // namespace spindrel::app
