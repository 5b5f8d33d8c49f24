// Movies decoded with FFmpeg: the first video stream is converted to 32-bit
// frames, the first audio stream plays as a voice of its own in the audio
// mixer. Frames follow the movie's clock: a step waits for a frame that is
// early and drops the frames whose time has passed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/file.h"
#include "platform/movie/backends.h"
#include "platform/movie/movie.h"
#include "platform/os.h"

namespace platform::movie {
namespace {

constexpr int kIoBytes = 32 * 1024;
// The voice is a ring of this many mix frames, fed each step ahead of its
// play cursor.
constexpr uint32_t kVoiceFrames = audio::kMixRate;
// Audio is read ahead of the clock by this much, so that the sound of a
// frame is in the voice before the mix reaches it.
constexpr int64_t kAudioLeadUs = 250000;
// Video packets held while reading ahead for audio.
constexpr size_t kMaxQueuedPackets = 256;
// A timestamp further than this ahead of the clock is a jump in the stream:
// the clock follows it instead of waiting.
constexpr int64_t kMaxWaitUs = 1000000;
// Packets in a row that give no frame before a stream counts as broken.
constexpr int kMaxBadPackets = 64;
// The converter's vector code writes whole groups of 16 pixels, so a row may
// run up to 15 pixels past its end: the next row writes over that, and the
// last row's spill lands in this tail of the frame buffer.
constexpr size_t kConvertSpillBytes = 16 * 4;

uint64_t ClockMicro() {
  uint64_t count = 0, frequency = 1;
  if (!QueryPerfCounter(&count) || !QueryPerfFrequency(&frequency) || frequency == 0) return 0;
  return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

int ReadPacket(void* opaque, uint8_t* buf, int size) {
  const size_t got = FileRead(static_cast<File*>(opaque), buf, static_cast<size_t>(size));
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  File* file = static_cast<File*>(opaque);
  if (whence == AVSEEK_SIZE) {
    const int64_t at = FileTell(file);
    if (at < 0 || !FileSeek(file, 0, SeekOrigin::End)) return -1;
    const int64_t size = FileTell(file);
    FileSeek(file, at, SeekOrigin::Begin);
    return size;
  }
  const SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::Current
                            : whence == SEEK_END ? SeekOrigin::End
                                                 : SeekOrigin::Begin;
  if (!FileSeek(file, offset, origin)) return -1;
  return FileTell(file);
}

class FfmpegMovie final : public Stream {
public:
  explicit FfmpegMovie(File* file) : file_(file) {}
  ~FfmpegMovie() override;

  bool Init(const char* path, bool with_sound);

  void SetState(State state) override;
  State GetState() const override { return state_; }
  int32_t FrameWidth() const override { return width_; }
  int32_t FrameHeight() const override { return height_; }
  int32_t FrameBits() const override { return 32; }
  int64_t TimePerFrame() const override { return frame_us_; }
  StepResult Step() override;
  bool Lock(FrameLock* lock) override {
    if (lock == nullptr) return false;
    lock->data = buffer_.data();
    lock->pitch = width_ * 4;
    return true;
  }
  void Unlock() override {}

private:
  bool OpenDecoder(int index, AVCodecContext** context);
  bool OpenVoice();
  int64_t Now() const;
  int64_t FramePts(const AVFrame* frame);
  // Reads one packet into the video queue or the audio decoder; false at the
  // end of the file or when it cannot be read.
  bool ReadOne();
  void ReadAhead();
  // The next decoded video frame into `next_`; false at the end.
  bool DecodeNext();
  void DecodeAudio(const AVPacket* packet);
  void FeedVoice();
  void Convert(const AVFrame* frame);
  void ReportOnce(const char* what, int error);

  File* file_;
  std::string path_;  // named when the file turns out damaged
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* next_ = nullptr;   // the decoded frame the next step shows or drops
  AVFrame* shown_ = nullptr;  // the frame in the buffer
  int64_t next_pts_ = 0;
  AVFrame* sound_ = nullptr;
  int video_index_ = -1, audio_index_ = -1;
  int32_t width_ = 0, height_ = 0;
  int64_t frame_us_ = 0;
  int64_t start_us_ = 0;  // the first picture's timestamp
  int64_t last_pts_ = -1;
  std::vector<uint8_t> buffer_;
  std::deque<AVPacket*> video_packets_;
  bool file_ended_ = false;
  bool video_ended_ = false;
  bool have_next_ = false;
  bool reported_ = false;
  int bad_packets_ = 0;

  State state_ = State::Stopped;
  // The movie's clock: the time it has run before the last start, and the
  // platform clock at that start.
  int64_t run_us_ = 0;
  uint64_t started_at_ = 0;

  audio::Buffer* voice_ = nullptr;
  std::vector<int16_t> pending_;  // decoded sound not yet in the voice
  int64_t pending_frame_ = 0;     // the movie's mix frame of pending_[0]
  bool pending_placed_ = false;
  int64_t played_ = 0;   // mix frames the voice has played
  int64_t cleared_ = 0;  // ring frames silenced up to here
  uint32_t cursor_ = 0;  // the voice's last play position in frames
};

FfmpegMovie::~FfmpegMovie() {
  if (voice_) audio::ReleaseBuffer(voice_);
  for (AVPacket* p : video_packets_) av_packet_free(&p);
  av_packet_free(&packet_);
  av_frame_free(&next_);
  av_frame_free(&shown_);
  av_frame_free(&sound_);
  sws_freeContext(sws_);
  swr_free(&swr_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_close_input(&format_);
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
  FileClose(file_);
}

void FfmpegMovie::ReportOnce(const char* what, int error) {
  if (reported_) return;
  reported_ = true;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  // As the game says of any damaged data file.
  std::fprintf(stderr, "quilmarion: %s: %s: %s\n", path_.c_str(), what, text);
}

bool FfmpegMovie::OpenDecoder(int index, AVCodecContext** context) {
  const AVCodecParameters* par = format_->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) return false;
  *context = avcodec_alloc_context3(codec);
  if (*context == nullptr || avcodec_parameters_to_context(*context, par) < 0) return false;
  (*context)->thread_count = 1;
  return avcodec_open2(*context, codec, nullptr) >= 0;
}

bool FfmpegMovie::Init(const char* path, bool with_sound) {
  path_ = path;
  uint8_t* io_buffer = static_cast<uint8_t*>(av_malloc(kIoBytes));
  if (io_buffer == nullptr) return false;
  io_ = avio_alloc_context(io_buffer, kIoBytes, 0, file_, ReadPacket, nullptr, SeekPacket);
  if (io_ == nullptr) {
    av_free(io_buffer);
    return false;
  }
  format_ = avformat_alloc_context();
  if (format_ == nullptr) return false;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context itself.
  if (avformat_open_input(&format_, path, nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;

  video_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video_index_ < 0) return false;
  const AVCodecParameters* vpar = format_->streams[video_index_]->codecpar;
  if (vpar->width <= 0 || vpar->height <= 0 || vpar->width > int(kMovieMaxSide) || vpar->height > int(kMovieMaxSide))
    return false;
  if (!OpenDecoder(video_index_, &video_)) return false;
  if (video_->width != vpar->width || video_->height != vpar->height) return false;
  width_ = vpar->width;
  height_ = vpar->height;

  AVStream* vs = format_->streams[video_index_];
  AVRational rate = av_guess_frame_rate(format_, vs, nullptr);
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{30, 1};
  frame_us_ = av_rescale(1000000, rate.den, rate.num);
  if (frame_us_ <= 0) frame_us_ = 33333;

  // A picture format nobody could tell, or one the converter does not take,
  // cannot be shown: the converter would abort on it.
  if (video_->pix_fmt == AV_PIX_FMT_NONE || sws_isSupportedInput(video_->pix_fmt) <= 0) return false;
  sws_ = sws_getContext(width_, height_, video_->pix_fmt, width_, height_, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr,
                        nullptr, nullptr);
  if (sws_ == nullptr) return false;
  packet_ = av_packet_alloc();
  next_ = av_frame_alloc();
  shown_ = av_frame_alloc();
  sound_ = av_frame_alloc();
  if (!packet_ || !next_ || !shown_ || !sound_) return false;
  buffer_.assign(size_t(width_) * 4 * size_t(height_) + kConvertSpillBytes, 0);

  if (with_sound) {
    audio_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video_index_, nullptr, 0);
    // A movie whose sound cannot be played still shows its pictures.
    if (audio_index_ >= 0 && !(OpenDecoder(audio_index_, &audio_) && OpenVoice())) {
      avcodec_free_context(&audio_);
      swr_free(&swr_);
      audio_index_ = -1;
    }
  }
  // The first frame must decode, or the file is not a movie we can show.
  if (!DecodeNext()) return false;
  // The movie's clock starts at its first picture; sound before it is
  // dropped.
  if (next_->best_effort_timestamp != AV_NOPTS_VALUE) {
    start_us_ = av_rescale_q(next_->best_effort_timestamp, vs->time_base, AVRational{1, 1000000});
    // Sound read while looking for the picture was placed before the clock's
    // start was known.
    if (pending_placed_) pending_frame_ -= start_us_ * int64_t(audio::kMixRate) / 1000000;
  }
  next_pts_ = FramePts(next_);
  have_next_ = true;
  return true;
}

bool FfmpegMovie::OpenVoice() {
  audio::Device* device = audio::CurrentDevice();
  if (device == nullptr || audio_->sample_rate <= 0 || audio_->ch_layout.nb_channels <= 0) return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, audio::kMixRate, &audio_->ch_layout,
                          audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    return false;
  audio::WaveFormat format;
  format.format_tag = audio::kFormatPcm;
  format.channels = 2;
  format.samples_per_sec = audio::kMixRate;
  format.bits_per_sample = 16;
  format.block_align = 4;
  format.avg_bytes_per_sec = audio::kMixRate * 4;
  voice_ = audio::CreateBuffer(device, format, kVoiceFrames * 4, audio::kCtrlVolume);
  return voice_ != nullptr;
}

int64_t FfmpegMovie::Now() const {
  if (state_ != State::Running) return run_us_;
  return run_us_ + static_cast<int64_t>(ClockMicro() - started_at_);
}

void FfmpegMovie::SetState(State state) {
  if (state == state_) return;
  if (state == State::Running) {
    started_at_ = ClockMicro();
    state_ = State::Running;
    FeedVoice();
    if (voice_) audio::Play(voice_, true);
  } else {
    run_us_ = Now();
    state_ = State::Stopped;
    if (voice_) {
      audio::Stop(voice_);
      FeedVoice();
    }
  }
}

int64_t FfmpegMovie::FramePts(const AVFrame* frame) {
  const int64_t ts = frame->best_effort_timestamp;
  int64_t pts = ts == AV_NOPTS_VALUE ? -1
                                     : av_rescale_q(ts, format_->streams[video_index_]->time_base, AVRational{1, 1000000}) -
                                           start_us_;
  // Frames without a time, or out of order, follow the one before.
  if (pts < 0 || pts <= last_pts_) pts = last_pts_ < 0 ? 0 : last_pts_ + frame_us_;
  last_pts_ = pts;
  return pts;
}

bool FfmpegMovie::ReadOne() {
  if (file_ended_) return false;
  const int error = av_read_frame(format_, packet_);
  if (error < 0) {
    if (error != AVERROR_EOF) ReportOnce("reading", error);
    file_ended_ = true;
    return false;
  }
  if (packet_->stream_index == video_index_) {
    AVPacket* held = av_packet_clone(packet_);
    if (held) video_packets_.push_back(held);
  } else if (packet_->stream_index == audio_index_) {
    DecodeAudio(packet_);
  }
  av_packet_unref(packet_);
  return true;
}

void FfmpegMovie::ReadAhead() {
  if (audio_ == nullptr) return;
  const int64_t want = (Now() + kAudioLeadUs) * audio::kMixRate / 1000000;
  while (pending_frame_ + int64_t(pending_.size() / 2) < want && video_packets_.size() < kMaxQueuedPackets &&
         ReadOne()) {
  }
}

void FfmpegMovie::DecodeAudio(const AVPacket* packet) {
  int error = avcodec_send_packet(audio_, packet);
  if (error < 0) {
    ReportOnce("decoding sound", error);
    return;
  }
  while ((error = avcodec_receive_frame(audio_, sound_)) >= 0) {
    if (!pending_placed_) {
      // The sound starts where its first frame says, on the movie's clock.
      const int64_t ts = sound_->best_effort_timestamp;
      const int64_t us = ts == AV_NOPTS_VALUE
                       ? 0
                       : av_rescale_q(ts, format_->streams[audio_index_]->time_base, AVRational{1, 1000000}) - start_us_;
      pending_frame_ = us * int64_t(audio::kMixRate) / 1000000;
      pending_placed_ = true;
    }
    const int room = swr_get_out_samples(swr_, sound_->nb_samples);
    if (room <= 0) continue;
    const size_t at = pending_.size();
    pending_.resize(at + size_t(room) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
    const int got = swr_convert(swr_, &out, room, const_cast<const uint8_t**>(sound_->extended_data), sound_->nb_samples);
    pending_.resize(at + size_t(got < 0 ? 0 : got) * 2);
    if (got < 0) ReportOnce("converting sound", got);
  }
  if (error != AVERROR(EAGAIN) && error != AVERROR_EOF) ReportOnce("decoding sound", error);
}

bool FfmpegMovie::DecodeNext() {
  while (!video_ended_) {
    int error = avcodec_receive_frame(video_, next_);
    if (error >= 0) {
      if (next_->width != width_ || next_->height != height_ || next_->format != video_->pix_fmt) {
        // A stream that changes its size or layout mid-way ends there.
        ReportOnce("decoding video", AVERROR_INVALIDDATA);
        video_ended_ = true;
        return false;
      }
      bad_packets_ = 0;
      return true;
    }
    if (error != AVERROR(EAGAIN)) {
      if (error != AVERROR_EOF) ReportOnce("decoding video", error);
      video_ended_ = true;
      return false;
    }
    while (video_packets_.empty() && ReadOne()) {
    }
    if (video_packets_.empty()) {
      avcodec_send_packet(video_, nullptr);  // drain what the decoder holds
      continue;
    }
    AVPacket* packet = video_packets_.front();
    video_packets_.pop_front();
    error = avcodec_send_packet(video_, packet);
    av_packet_free(&packet);
    if (error < 0 && error != AVERROR(EAGAIN)) {
      ReportOnce("decoding video", error);
      if (++bad_packets_ > kMaxBadPackets) {
        video_ended_ = true;
        return false;
      }
    }
  }
  return false;
}

void FfmpegMovie::FeedVoice() {
  if (voice_ == nullptr) return;
  uint32_t position = 0;
  if (audio::GetPlayPosition(voice_, &position)) {
    const uint32_t frame = position / 4;
    played_ += (frame + kVoiceFrames - cursor_) % kVoiceFrames;
    cursor_ = frame;
  }
  // What has been played is silenced, so that a ring not fed in time plays
  // nothing rather than old sound.
  auto write = [this](int64_t from, int64_t count, const int16_t* src) {
    while (count > 0) {
      const uint32_t at = static_cast<uint32_t>(from % kVoiceFrames);
      const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, kVoiceFrames - at));
      audio::Region first, second;
      if (!audio::Lock(voice_, at * 4, n * 4, &first, &second)) return;
      if (src) {
        std::memcpy(first.data, src, first.bytes);
        src += n * 2;
      } else {
        std::memset(first.data, 0, first.bytes);
      }
      audio::Unlock(voice_, first, second);
      from += n;
      count -= n;
    }
  };
  if (cleared_ < played_ - int64_t(kVoiceFrames)) cleared_ = played_ - kVoiceFrames;
  write(cleared_, played_ - cleared_, nullptr);
  cleared_ = played_;

  // Sound whose moment has passed is dropped; the rest goes in while the
  // ring has room ahead of the cursor.
  int64_t frames = int64_t(pending_.size() / 2);
  int64_t skip = std::min(frames, std::max<int64_t>(0, played_ - pending_frame_));
  const int64_t end = std::min(pending_frame_ + frames, played_ + int64_t(kVoiceFrames) - 1);
  const int64_t from = pending_frame_ + skip;
  if (end > from) {
    write(from, end - from, pending_.data() + skip * 2);
    skip += end - from;
  }
  if (skip > 0) {
    pending_.erase(pending_.begin(), pending_.begin() + skip * 2);
    pending_frame_ += skip;
  }
}

void FfmpegMovie::Convert(const AVFrame* frame) {
  uint8_t* planes[4] = {buffer_.data(), nullptr, nullptr, nullptr};
  int pitches[4] = {width_ * 4, 0, 0, 0};
  sws_scale(sws_, frame->data, frame->linesize, 0, height_, planes, pitches);
}

StepResult FfmpegMovie::Step() {
  if (state_ != State::Running) return StepResult::Failed;
  if (!have_next_ && !DecodeNext()) {
    SetState(State::Stopped);
    return StepResult::End;
  }
  const int64_t due = have_next_ ? next_pts_ : FramePts(next_);
  have_next_ = false;
  std::swap(shown_, next_);
  int64_t now = Now();
  if (due - now > kMaxWaitUs) {
    run_us_ += due - now;
    now = due;
  }
  // Early: wait for the frame's moment (under the manual clock the wait
  // moves the clock there).
  while (now < due) {
    ReadAhead();
    FeedVoice();
    YieldUntil(ClockMicro() + uint64_t(due - now));
    now = Now();
  }
  // Late: a frame whose successor is due too is dropped.
  while (DecodeNext()) {
    next_pts_ = FramePts(next_);
    if (next_pts_ > now) {
      have_next_ = true;
      break;
    }
    std::swap(shown_, next_);
  }
  Convert(shown_);
  ReadAhead();
  FeedVoice();
  return StepResult::Frame;
}

}  // namespace

Stream* OpenFfmpegMovie(const char* path, bool with_sound) {
  // Damaged streams make the decoders complain on every frame; the movie
  // reports its first error itself.
  av_log_set_level(AV_LOG_QUIET);
  File* file = FileOpen(path, "rb");
  if (file == nullptr) return nullptr;
  auto* movie = new FfmpegMovie(file);
  if (!movie->Init(path, with_sound)) {
    delete movie;
    // As the game says of any damaged data file.
    std::fprintf(stderr, "quilmarion: %s: cannot be read as a movie\n", path);
    return nullptr;
  }
  return movie;
}

}  // namespace platform::movie
