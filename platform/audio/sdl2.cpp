// SDL2 audio output: SDL's default device at 44,100 Hz, 16-bit little-endian
// stereo, whose callback runs the shared mixer, the same code the headless
// capture runs, under the mixer's own lock. Without a usable device the
// game runs without sound, and one line on the error output says so.
#include <SDL.h>
#include <dlfcn.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/audio/mixer.h"
#include "platform/sdl2.h"

namespace platform::audio {
namespace {

// The mixer writes native samples; the device takes little-endian ones.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t kFrameBytes = kMixChannels * kMixBits / 8;
// About 23 ms a callback: short enough for effects to start at once, long
// enough not to starve on a loaded machine.
constexpr Uint16 kCallbackFrames = 1024;

class Sdl2Output final : public Output {
public:
  explicit Sdl2Output(SDL_AudioDeviceID id) : id_(id) {}
  ~Sdl2Output() override {
    // Closing waits for a callback that is running.
    SDL_CloseAudioDevice(id_);
    sdl2::Stop(SDL_INIT_AUDIO);
  }
  Sdl2Output(const Sdl2Output&) = delete;
  Sdl2Output& operator=(const Sdl2Output&) = delete;

  void Run(bool on) override { SDL_PauseAudioDevice(id_, on ? 0 : 1); }

  static void SDLCALL Fill(void* user, Uint8* stream, int bytes) {
    const uint32_t frames = static_cast<uint32_t>(bytes) / kFrameBytes;
    static_cast<Mixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream), frames);
    std::memset(stream + frames * kFrameBytes, 0, static_cast<size_t>(bytes) - frames * kFrameBytes);
  }

private:
  SDL_AudioDeviceID id_;
};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports each card it looks for and does not find on the error output,
// line by line; the backend says in one line what came of it instead. The
// library stays loaded for the run, so SDL finds it with this handler.
void QuietAlsa() {
  static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")); set != nullptr)
    set(&IgnoreAlsaError);
}

void SayNoSound() {
  std::fprintf(stderr, "audio: no usable sound device (%s); the game runs without sound\n", SDL_GetError());
}

}  // namespace

std::unique_ptr<Output> OpenSdl2Output(Mixer* mixer) {
  QuietAlsa();
  if (!sdl2::Start(SDL_INIT_AUDIO)) {
    SayNoSound();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_S16LSB;
  want.channels = kMixChannels;
  want.samples = kCallbackFrames;
  want.callback = &Sdl2Output::Fill;
  want.userdata = mixer;
  SDL_AudioSpec have{};
  // Nothing may change: SDL converts for a device that wants another format.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SayNoSound();
    sdl2::Stop(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<Sdl2Output>(id);
}

}  // namespace platform::audio
