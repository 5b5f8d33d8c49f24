/*
 * Answers what the graphics, input and sound layers ask of the program through their host
 * interfaces. The three hosts mostly forward to the shell's free functions, the settings record,
 * the global object or the game object. They look the global and game objects up at each call
 * instead of keeping them, and a missing one gives null, zero or no action. StoreSymbols is the
 * exception: it holds on to the game's script store for its whole life. The functions at the end
 * hand out one host of each kind.
 */
#include "shell/shell_host.h"

#include <memory>
#include <string>
#include <vector>

#include "core/save/save_util.h"
#include "field/event_box.h"
#include "game/records/achieve.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphics_host.h"
#include "input/input_host.h"
#include "input/input_mgr.h"
#include "script/expr/script_base.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/run_options.h"
#include "shell/system_data.h"
#include "sound/sound_host.h"

namespace {

// Most methods share their name with the free function they forward to, so the :: has to stay:
// without it they would call themselves.
class ShellHost final : public GraphicsHost {
public:
  int32_t GetScreenWidth() override { return ::GetScreenWidth(); }
  int32_t GetScreenHeight() override { return ::GetScreenHeight(); }
  void SetScreenWidth(int32_t width) override { ::SetScreenWidth(width); }
  void SetScreenHeight(int32_t height) override { ::SetScreenHeight(height); }
  int32_t GetWindowWidth() override { return ::GetWindowWidth(); }
  int32_t GetWindowHeight() override { return ::GetWindowHeight(); }
  void SetWindowWidth(int32_t width) override { ::SetWindowWidth(width); }
  void SetWindowHeight(int32_t height) override { ::SetWindowHeight(height); }
  void UpdateViewport() override { ::UpdateViewport(); }
  int32_t GetViewportWidth() override { return ::GetViewportWidth(); }
  int32_t GetViewportHeight() override { return ::GetViewportHeight(); }
  bool GetViewportOrigin(int32_t* x, int32_t* y) override { return GetViewportOffset(x, y); }
  int32_t GetBackBufferWidth() override { return ::GetBackBufferWidth(); }
  int32_t GetBackBufferHeight() override { return ::GetBackBufferHeight(); }
  void SetBackBufferWidth(int32_t width) override { ::SetBackBufferWidth(width); }
  void SetBackBufferHeight(int32_t height) override { ::SetBackBufferHeight(height); }
  bool GetDesktopMaxSize(int32_t* width, int32_t* height) override { return ::GetDesktopMaxSize(width, height); }
  bool IsPixelCoordMode() override { return ::IsPixelCoordMode(); }
  void SetPixelCoordMode(bool on) override {
    // Without a global object there is nowhere to keep the mode, and the call is dropped.
    if (CGLOBAL* global = GetGlobalObject()) global->pixel_coord = on ? 1 : 0;
  }
  void ScalePoint(float* x, float* y) override { ::ScalePoint(x, y); }

  uint8_t GetSettingByte(uint32_t offset) override {
    // An offset past the record reads as 0, which the caller cannot tell from a stored 0.
    return offset < kSystemDataBytes ? GetSystemData().UByte(offset) : 0;
  }

  float GetFrameStep() override { return static_cast<float>(::GetFrameStep()); }
  void SetMeasuredFrameRate(float rate) override { ::SetMeasuredFrameRate(rate); }
  // A negative time counts as 0; converted directly, -1 would become the largest unsigned value.
  void SetMeasuredFrameTime(int64_t micro) override {
    ::SetMeasuredFrameTime(micro > 0 ? static_cast<uint64_t>(micro) : 0);
  }

  // The scene render targets live as long as the game object.
  bool HasSceneTargets() override { return GetGame() != nullptr; }
  // The argument is not used. Without a game object there are no targets to make again.
  void RecreateSceneTargets(int32_t) override {
    if (CGame* game = GetGame()) game->RecreateSceneTargets();
  }
  void ResetInputOnFocus() override { ::ResetInputOnFocus(); }

  void PauseMovie(int32_t pause) override {
    if (CGLOBAL* global = GetGlobalObject()) global->SetMoviePaused(pause);
  }

  void WriteSmemory() override {
    if (CGLOBAL* global = GetGlobalObject()) ::WriteSmemory(global->paths);
  }

  // The shaders load during the graphics start-up, before the run sets the
  // base folder: they come from the folder the run was given, else from
  // the executable's.
  const char* GetProgramFolder() override {
    const std::string& given = GetRunOptions().data_folder;
    // The pointer leads into the run's static options, so it stays valid only while data_folder is
    // left unchanged.
    return given.empty() ? GraphicsHost::GetProgramFolder() : given.c_str();
  }

  // The texture loads join their names with the global object's folders;
  // before it exists (and after it is gone) the folders are empty.
  EnginePaths& GetEnginePaths() override {
    if (CGLOBAL* global = GetGlobalObject()) return global->paths;
    // One shared, writable record: what a caller writes into it stays there and is not carried
    // over to the global object's folders.
    static EnginePaths none{};
    return none;
  }
};

// The settings bytes the input layer names lie where the record keeps them.
static_assert(kSettingPadType == kSysPadType && kSettingKeyboardPriority == kSysKeyboardPriority &&
              kSettingTouchOff == kSysTouchOff && kSettingPadTypeDetected == kSysPadTypeDetected &&
              kSettingKeyBindings == kSysKeyBindings && kSettingPadBindings == kSysPadBindings);

// Gives the input layer the settings, the screen measures and the records it reads. The pointers
// it returns lead into the game or global object, so they must not be kept beyond that object's
// life.
class ProgramInputHost final : public InputHost {
public:
  uint8_t GetSettingByte(uint32_t offset) override {
    return offset < kSystemDataBytes ? GetSystemData().UByte(offset) : 0;
  }
  void SetSettingByte(uint32_t offset, uint8_t value) override {
    // A write past the record is dropped without a sign to the caller.
    if (offset < kSystemDataBytes) GetSystemData().SetByte(offset, value);
  }
  float GetFrameStep() override { return static_cast<float>(::GetFrameStep()); }
  float GetFrameRatio() override { return static_cast<float>(::GetFrameRatio()); }
  int32_t GetScreenWidth() override { return ::GetScreenWidth(); }
  int32_t GetScreenHeight() override { return ::GetScreenHeight(); }
  int32_t GetWindowWidth() override { return ::GetWindowWidth(); }
  int32_t GetWindowHeight() override { return ::GetWindowHeight(); }
  void GetViewportOrigin(int32_t* x, int32_t* y) override {
    // The rectangle call fills four values; the last two are taken only because it needs somewhere
    // to write them.
    int32_t right = 0, bottom = 0;
    GetViewportRect(x, y, &right, &bottom);
  }
  const ButtonAssign* GetButtonAssignRecord() override {
    const CGame* game = GetGame();
    return game != nullptr ? &game->buttonAssign : nullptr;
  }
  TouchGesture* GetTouchGesture() override {
    CGLOBAL* global = GetGlobalObject();
    return global != nullptr ? &global->gesture : nullptr;
  }
  void UnlockAchievement(int32_t achievement) override { CAchieve::Unlock(achievement); }
};

static_assert(kSettingSoundFocus == 35, "the sound channel option of the settings record");

// Definition files loaded into the game's script text store until the
// symbols go.
class StoreSymbols final : public ScriptSymbols {
public:
  StoreSymbols(ScriptBase& store, const char* const* paths, int32_t count) : store_(store) {
    // The success is remembered because the destructor may release only a set that was opened.
    set_open_ = store_.OpenPuncSet("NORMAL", &set_) != 0;
    // Each path gets an entry, even when its load gives a negative id, so a file number stays the
    // path's index: if the second of three fails, file 2 still means the third.
    for (int32_t i = 0; i < count; ++i) ids_.push_back(store_.LoadScriptBase(paths[i], set_));
  }
  // The files go in the reverse order of their loads, then the set.
  ~StoreSymbols() override {
    for (auto id = ids_.rbegin(); id != ids_.rend(); ++id) {
      // A negative id stands for a file that was not loaded, so there is nothing to release.
      if (*id >= 0) store_.ReleaseScriptBase(*id, 0);
    }
    if (set_open_) store_.ReleasePuncSet(set_);
  }
  // A copy would release the same files and the same set a second time.
  StoreSymbols(const StoreSymbols&) = delete;
  StoreSymbols& operator=(const StoreSymbols&) = delete;

  int32_t Eval(int32_t file, const char* symbol) override {
    // A number outside the list is passed on as id -1 and the store settles the result. With two
    // files, 0 and 1 are known and 2 becomes -1.
    const bool known = file >= 0 && static_cast<size_t>(file) < ids_.size();
    return store_.EvalDefineInt(known ? ids_[static_cast<size_t>(file)] : -1, symbol, nullptr);
  }

private:
  // A reference into the game object, so the symbols have to be destroyed before the game is.
  ScriptBase& store_;
  int32_t set_ = -1;
  bool set_open_ = false;
  std::vector<int32_t> ids_;
};

// Gives the sound layer its data paths, settings, clock and scene facts. Each lookup copes with a
// missing global object, game or scene, so sound can be asked for outside play.
class ProgramSoundHost final : public SoundHost {
public:
  SoundInterface* GetSoundInterface() override {
    CGLOBAL* global = GetGlobalObject();
    return global != nullptr ? &global->sound : nullptr;
  }
  uint8_t* GetMusicChannel() override {
    CGLOBAL* global = GetGlobalObject();
    return global != nullptr ? &global->music_channel : nullptr;
  }
  DataPath& GetDataPaths() override { return GetPathRing(); }
  uint8_t GetSettingByte(uint32_t offset) override {
    return offset < kSystemDataBytes ? GetSystemData().UByte(offset) : 0;
  }
  float GetFrameStep() override { return static_cast<float>(::GetFrameStep()); }
  double GetFrameStepMeasured() override { return ::GetFrameStepMeasured(); }
  float GetTickClock() override {
    const CGLOBAL* global = GetGlobalObject();
    return global != nullptr ? global->kernel.AnimationClock : 0.0f;
  }
  uint8_t GetMusicDuck() override {
    const GameMain* scene = GetGameMain();
    return scene != nullptr ? scene->BgmDuckState : 0;
  }
  bool GetEnvSEArea(int32_t box, EnvSEArea* area) override {
    const GameMain* scene = GetGameMain();
    const EventBoxRecord* record = scene != nullptr ? scene->evBox.GetBox(box) : nullptr;
    // Without a scene or a box of that number the area is left unwritten, so the caller may read
    // it only after true. The values are copied and do not follow later changes of the box.
    if (record == nullptr) return false;
    *area = EnvSEArea{{record->centre[0], record->centre[1], record->centre[2]},
                      record->shape == kEvBoxShapeCylinder,
                      record->sizeX,
                      record->sizeY,
                      record->height,
                      record->angle};
    return true;
  }
  std::unique_ptr<ScriptSymbols> LoadScriptSymbols(const char* const* paths, int32_t count) override {
    CGame* game = GetGame();
    if (game == nullptr) return nullptr;
    // The caller owns the result, and letting it go is what unloads the files. Without a game
    // object there is no store to load into, and the result is null.
    return std::make_unique<StoreSymbols>(game->scriptText, paths, count);
  }
};

}  // namespace

// The host is built on the first call, so asking for it during another file's static
// initialisation works too. The same holds for the two functions below.
InputHost& ShellInputHost() {
  static ProgramInputHost host;
  return host;
}

SoundHost& ShellSoundHost() {
  static ProgramSoundHost host;
  return host;
}

GraphicsHost& ShellGraphicsHost() {
  static ShellHost host;
  return host;
}
