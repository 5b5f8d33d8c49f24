/*
 * Keeps the one host pointer through which sound code reaches the program around it. Until a host
 * is set, a built-in one answers with null, zero or false, a frame step of one and unchanged
 * paths.
 */
#include "sound/sound_host.h"

#include "core/table/lang_path.h"

namespace {

// Without a program, paths are taken as they are: relative to the current
// folder.
class PlainPaths final : public DataPath {
public:
  const char* MakeDataPath(const char* relative) override { return relative; }
  const char* MakeLangPath(const char* relative) override { return relative; }
};

class NoHost final : public SoundHost {
public:
  SoundInterface* GetSoundInterface() override { return nullptr; }
  uint8_t* GetMusicChannel() override { return nullptr; }
  DataPath& GetDataPaths() override { return paths_; }
  uint8_t GetSettingByte(uint32_t) override { return 0; }
  float GetFrameStep() override { return 1.0f; }
  double GetFrameStepMeasured() override { return 1.0; }
  float GetTickClock() override { return 0.0f; }
  uint8_t GetMusicDuck() override { return 0; }
  bool GetEnvSEArea(int32_t, EnvSEArea*) override { return false; }
  std::unique_ptr<ScriptSymbols> LoadScriptSymbols(const char* const*, int32_t) override { return nullptr; }

private:
  PlainPaths paths_;
};

NoHost g_no_host;
SoundHost* g_host = &g_no_host;

}  // namespace

// Null brings the built-in host back, so GetSoundHost can dereference without a check. The host is
// not owned: it must live until another replaces it.
void SetSoundHost(SoundHost* host) { g_host = host != nullptr ? host : &g_no_host; }

SoundHost& GetSoundHost() { return *g_host; }
