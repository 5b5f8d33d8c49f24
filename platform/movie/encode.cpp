// Movie files for tests and sample data, written with FFmpeg's encoders.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/movie/encode.h"

namespace platform::movie {
namespace {

// Owns every FFmpeg object of one output file, so an early return from EncodeMovie frees whatever
// exists by then; the free calls accept null. The two streams belong to `format` and go with it.
// One frame and one packet serve both pictures and sound in turn.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool opened = false;

  ~Writer() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      // Freeing the format context does not close its file, so the file is closed first, while
      // `pb` can still be reached.
      if (opened) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends a frame (null: flushes) and writes every packet it gives.
  bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* in) {
    if (avcodec_send_frame(codec, in) < 0) return false;
    for (;;) {
      const int error = avcodec_receive_packet(codec, packet);
      // The encoder wants more input, or a flush has given its last packet: both are success.
      if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
      if (error < 0) return false;
      // The muxer may have changed the stream's time base when the header was written. With a
      // codec base of 1/30 and a stream base of 1/1000, timestamp 3 becomes 100.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This call takes over the packet's data and leaves the packet blank, so no unref is needed
      // before the next receive.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

// Runs `setup` before the encoder is opened, because opening fixes the settings. On failure the
// context is freed and null returned; otherwise the caller owns it.
AVCodecContext* OpenEncoder(Writer& w, const char* name, AVStream** stream,
                            const std::function<void(AVCodecContext*, const AVCodec*)>& setup) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  setup(context, codec);
  // Such containers keep the codec's headers in the file header. The flag must be set before
  // opening, which produces them, and the parameters are copied to the stream afterwards.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  *stream = avformat_new_stream(w.format, nullptr);
  if (*stream == nullptr || avcodec_open2(context, codec, nullptr) < 0 ||
      avcodec_parameters_from_context((*stream)->codecpar, context) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  (*stream)->time_base = context->time_base;
  return context;
}

}  // namespace

// The order matters: encoders and streams, file header, packets, flush, trailer. `spec.fps` must
// not be zero even without pictures, since it divides the sample counts. A failure midway can
// leave a partial file at the path.
bool EncodeMovie(const char* path, const EncodeSpec& spec, const DrawFrame& draw) {
  Writer w;
  if (avformat_alloc_output_context2(&w.format, nullptr, spec.container, path) < 0 || w.format == nullptr) return false;
  if (spec.video_codec) {
    w.video = OpenEncoder(w, spec.video_codec, &w.video_stream, [&](AVCodecContext* c, const AVCodec*) {
    c->width = spec.width;
    c->height = spec.height;
    c->time_base = AVRational{1, spec.fps};
    c->framerate = AVRational{spec.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 12;
      c->bit_rate = 2000000;
    });
    if (w.video == nullptr) return false;
  }
  if (spec.audio_codec) {
    w.audio = OpenEncoder(w, spec.audio_codec, &w.audio_stream, [&](AVCodecContext* c, const AVCodec* codec) {
      c->sample_rate = spec.sample_rate;
      c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
      // Takes the first sample format the encoder lists; the tone loop below fills four formats
      // and fails on others.
      c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
      c->bit_rate = 128000;
      c->time_base = AVRational{1, spec.sample_rate};
    });
    if (w.audio == nullptr) return false;
  }
  if (avio_open(&w.format->pb, path, AVIO_FLAG_WRITE) < 0) return false;
  w.opened = true;
  if (avformat_write_header(w.format, nullptr) < 0) return false;
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  w.sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGR0, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!w.frame || !w.packet || !w.sws) return false;

  std::vector<uint8_t> pixels(size_t(spec.width) * 4 * size_t(spec.height));
  // Multiplying first, in 64 bits, keeps the fraction: 30 frames at 30 a second and 44100 Hz give
  // 44100 samples.
  const int64_t total_samples = int64_t(spec.frames) * spec.sample_rate / spec.fps;
  int64_t samples = 0;
  for (int k = 0; k < spec.frames; ++k) {
    if (w.video) {
      draw(k, pixels.data());
      // The encoder may still hold the last buffer, so each picture gets a new one. Unref also
      // clears the fields, which are therefore set again.
      av_frame_unref(w.frame);
      w.frame->format = w.video->pix_fmt;
      w.frame->width = spec.width;
      w.frame->height = spec.height;
      if (av_frame_get_buffer(w.frame, 0) < 0) return false;
      const uint8_t* src[1] = {pixels.data()};
      const int pitch[1] = {spec.width * 4};
      sws_scale(w.sws, src, pitch, 0, spec.height, w.frame->data, w.frame->linesize);
      w.frame->pts = k;
      if (!w.Send(w.video, w.video_stream, w.frame)) return false;
    }
    // The sound keeps up with the pictures.
    const int64_t until = int64_t(k + 1) * spec.sample_rate / spec.fps;
    // At 44100 Hz and 30 pictures a second, picture 0 needs 1470 samples. A 2048-sample block
    // covers that, and picture 3, which needs 5880, adds none because three blocks already hold
    // 6144.
    while (w.audio && samples < std::min(until, total_samples)) {
      // A frame size of zero means the encoder takes blocks of any length.
      const int n = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
      av_frame_unref(w.frame);
      w.frame->format = w.audio->sample_fmt;
      w.frame->nb_samples = n;
      w.frame->sample_rate = spec.sample_rate;
      if (av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout) < 0 || av_frame_get_buffer(w.frame, 0) < 0)
        return false;
      for (int i = 0; i < n; ++i) {
        // The phase comes from the running sample number, so the sine is unbroken across blocks.
        // Past the total, the last block is filled up with silence.
        const double v = samples + i < total_samples
                             ? 0.5 * std::sin(2.0 * M_PI * spec.tone_hz * double(samples + i) / spec.sample_rate)
                             : 0.0;
        for (int c = 0; c < 2; ++c) {
          switch (w.audio->sample_fmt) {
            // Planar formats have a plane for each channel; the others alternate left and right in
            // plane 0, so sample 5 on the right is at index 11.
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(w.frame->data[c])[i] = float(v); break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(w.frame->data[0])[i * 2 + c] = float(v); break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(w.frame->data[c])[i] = int16_t(v * 32767); break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(w.frame->data[0])[i * 2 + c] = int16_t(v * 32767); break;
            default: return false;
          }
        }
      }
      w.frame->pts = samples;
      samples += n;
      if (!w.Send(w.audio, w.audio_stream, w.frame)) return false;
    }
  }
  // A null frame makes the encoder give up the pictures it still holds, which must be written
  // before the trailer.
  if (w.video && !w.Send(w.video, w.video_stream, nullptr)) return false;
  if (w.audio && !w.Send(w.audio, w.audio_stream, nullptr)) return false;
  return av_write_trailer(w.format) >= 0;
}

// The result stays -1 until the decoder is open, so 0 means it opened but gave no picture.
int DecodeVideoOnly(const char* path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return -1;
  int pictures = -1;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int index = avformat_find_stream_info(format, nullptr) >= 0
                        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                        : -1;
  const AVCodec* decoder = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
  if (decoder && packet && frame && (codec = avcodec_alloc_context3(decoder)) &&
      avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0) {
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) {
      pictures = 0;
      auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) ++pictures;
      };
      while (av_read_frame(format, packet) >= 0) {
        // Draining after each packet leaves the decoder room to accept the next.
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) drain();
        av_packet_unref(packet);
      }
      // A null packet releases the pictures the decoder was holding back, so they are counted too.
      avcodec_send_packet(codec, nullptr);
      drain();
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return pictures;
}

}  // namespace platform::movie
