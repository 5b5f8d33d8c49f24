// The global object: the one object of the run through which every subsystem
// reaches the graphics kernel, the texture manager, the deferred-release
// queue, the touch emulation, the text renderer, the sound system, the scene
// callbacks and the game object. Taken from the arena by the entry function,
// filled by GlobalInit, run by GameRun until the last frame, gone with the
// arena.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/file/paths.h"
#include "core/memory/sub_alloc.h"
#include "core/sys/sema.h"
#include "graphics/device/graphic_system.h"
#include "input/touch_gesture.h"
#include "input/touch_panel.h"
#include "render/font2.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "sound/sound_interface.h"

class CGame;
struct SAviMgr;

constexpr uint32_t kGlobalObjectBytes = 557632;
constexpr uint32_t kGameObjectBytes = 1481184;

// Scene callbacks: member functions of the game object; a null one is an
// empty slot. The update gets (last-tick flag, first-tick flag) and answers
// whether the frame's next tick may run; the post-frame update gets 1.
using SceneCalc = uint8_t (CGame::*)(int32_t last_tick, int32_t first_tick);
using SceneRCalc = void (CGame::*)(int32_t flag);
using SceneDraw = void (CGame::*)();

struct SceneFuncs {
  SceneDraw draw3d;
  SceneDraw draw2d;
  SceneCalc calc;
  SceneRCalc rcalc;
};

// Receives deferred entries of kind 5 and above: (kind, value); the result is
// not used. Values are pointer-sized: a block, a slot word's address, a path.
using EngineMessageCallback = int32_t (*)(uint32_t kind, uintptr_t value);

// The deferred-release queue: frame slots 0 to 3 and the immediate slot 4.
// Per slot, entries 0..255 take pushes made outside a flush, entry 256 stays
// 0 and entries 257..512 take pushes made while a flush runs.
constexpr int32_t kAtodeSlots = 5;
constexpr int32_t kAtodeFrameSlots = 4;
constexpr int32_t kAtodeImmediateSlot = 4;
constexpr int32_t kAtodeEntries = 513;
constexpr int32_t kAtodeSeparator = 256;
constexpr int32_t kAtodeNestedFirst = 257;
constexpr uint32_t kAtodeRun = 0xFFFFFFFFu;  // an entry already run
constexpr uint32_t kAtodeFrameScratchBytes = 20480;
constexpr uint32_t kAtodeImmediateScratchBytes = 307200;

enum AtodeKind : uint32_t {
  kAtodeNestedFlush = 1,  // a nested flush, the texture manager's level release, another nested flush
  kAtodeNothing = 2,
  kAtodeTexture = 3,      // the value is the address of a texture slot word, read when run
  kAtodeFree = 4,         // the value is an engine block
  kAtodeFirstMessage = 5, // and above: the engine-message callback
};

enum AtodeMode : uint32_t {
  kAtodeNow = 0,        // the immediate slot, run by the next flush
  kAtodeFrame = 1,      // the current frame's slot, run three frames on
  kAtodeDrainCues = 2,  // as 1, and the next flush first drains the cues and runs every slot
};

// The system textures, in the order GameRun loads them after black and white.
enum SystemTexture : int32_t {
  kTexBlack,
  kTexWhite,
  kTexSmallFont,
  kTexRuneFont,
  kTexFaceNames,
  kTexConsoleButtons,
  kButtonGlyphSheet,
  kItemIconSheet,
  kItemIconSheet2,
  kAsciiDigitSheet,
  kSkillIconSheet,
  kBattleHudSheet,
  kMessageHudSheet,
  kTexMenuCommon,
  kTexMenuParts1,
  kTexMenuParts2,
  kTexEffectGlow,
  kTexCloud,
  kTexEffectSheet,
  kTexBubble,
  kMapIconSheet,
  kTexFieldIcons,
  kSystemTextureCount,
};

constexpr int32_t kListKeyWords = 168;  // 672 bytes

class CGLOBAL {
public:
  // Zeroes the object and fills it: the kernel values, the scratch blocks,
  // the graphics start-up, the locks and the game object. 1; 0 after the
  // "Error" box when the graphics or the game object cannot be made (the
  // program then ends).
  int GlobalInit(void* instance);
  // Sets the base folder, loads the archive and the system assets, runs the
  // frames and shuts everything down, the engine arena (and with it this
  // object) last. Returns 0.
  int GameRun();
  // One displayed frame; false when the program is to end.
  bool FrameStep();
  // The kernel's message pump; 0 after the quit message.
  int32_t PumpFrameMessages();
  // Touch emulation as at start-up, after the window mode changed.
  void RestartTouchInput();
  // The run function's shut-down, after its last frame: everything down to
  // the engine arena, which holds this object.
  void ShutDown();

  // ---- deferred release ----
  // Queues (kind, value) under "atodesema" by the mode (AtodeMode).
  void AtodePush(uint32_t kind, uintptr_t value, uint32_t mode);
  // Runs the entries of every slot at least three frames old (of every slot
  // with all set), and of the immediate slot, then frees their scratch.
  void AtodeFlush(uint32_t all);
  // Size bytes rounded up to 16 from the scratch of the immediate slot, or
  // of the current frame's slot when per_frame is set; null for 0 or when
  // the block is full.
  void* AtodeTempAlloc(uint32_t size, uint32_t per_frame);
  // Releases the texture slot once the frames that may still draw it are
  // over (kind 3, the slot in a word of the frame's scratch); nothing for a
  // negative slot. With the scratch full, the cues are drained and the slot
  // released at once.
  void AtodeReleaseTexture(int32_t slot);

  // ---- movies ----
  // Plays the movie named (folder and extension dropped; options MovieOption
  // bits) unless the settings suppress it or one plays already; a movie that
  // cannot be opened leaves no player. Returns 0; the mode is not used.
  int32_t PlayMovie(const char* name, int32_t mode, uint32_t options);
  // True while no movie player exists.
  bool IsMovieDone() const { return movie == nullptr; }
  // Full screen, once the player has warmed up.
  void DrawMovieFrame(int32_t ticks);
  // Polls the input, counts the skip delay down by tick and starts the
  // fade-out when the player skips the movie or its stream has ended.
  void UpdateMovieSkip(int32_t ticks);
  // The player's state machine, once a frame after its end: it stops the
  // movie when the fade-out is over and releases the player once its
  // textures are no longer drawn.
  void StepMoviePlayer();
  // Stops the stream while the window is inactive, and runs it again.
  void SetMoviePaused(int32_t paused);

  // ---- members, in memory order ----
  EngineMessageCallback engine_message;
  uint8_t atode_state;        // 0 idle, 1 flushing, 2 a flush started inside another
  uint8_t cue_flush_request;  // the next flush drains the cues first
  uint32_t flushing_frame;    // frame number of the slot being flushed

  // The graphics kernel, and the kernel values the shell keeps beside it.
  GraphicSystem kernel;
  void* instance;
  uint32_t pixel_coord;  // 1: 2D positions are window pixels
  EnginePaths paths;
  Sema main_sema;        // "MAINSEMA": the path ring's base folder
  VFMemory scratch[kAtodeSlots];

  CTexMgr_Y tex_mgr;
  TouchPanelEmu touch;
  TouchGesture gesture;
  TextRenderer text;
  Font2 font;
  SoundInterface sound;
  uint8_t music_channel;  // the stream channel (0 or 1) the current music track plays on
  uint32_t list_keys[kListKeyWords];
  float tick_decrement;  // 1.0: taken from per-tick countdowns
  Sema load_cb_sema;     // "loadCBsema"
  Sema atode_sema;       // "atodesema": pushes into the deferred-release queue
  SAviMgr* movie;        // null when no movie plays
  uint32_t scene_open;   // a scene pass is open and still has to be closed
  uint32_t atode_kinds[kAtodeSlots][kAtodeEntries];
  uintptr_t atode_values[kAtodeSlots][kAtodeEntries];
  uint32_t slot_frames[kAtodeSlots];  // frame counter when the slot was last used; 0 free
  SceneFuncs scene;
  CGame* game;  // the game object; null while there is none
  uint32_t first_load_pack_slot;
  int32_t system_textures[kSystemTextureCount];
  char base_folder[kPathChars];  // the executable's folder with a trailing "/"
  uint8_t last_update_result;
  // Set elsewhere and only read here: bits 0x1 and 0x2 silence the bosses'
  // battle lines, bit 0x1 their damage lines too.
  uint8_t flags;
  uint32_t pass2d;  // 1 while a scene draws its 2D layer in the 3D draw
  ProjectionCache projection;
  // Pushes the queue could not take in the form asked, and pushes made while
  // a nested flush was starting: internal errors, never expected.
  uint32_t atode_errors;
  // The PNG of a manual save's thumbnail ("icon0"), kept until the save
  // worker has written it; null none.
  uint8_t* save_icon;
  uint32_t save_icon_size;

private:
  void RunAtodeEntry(uint32_t kind, uintptr_t value, uint32_t all);
  void ResetAtodeSlot(int32_t slot);
  void CloseScene();
  void DrawSplashFrames();
  void ShutDownGraphics();
};

// The block the entry function takes from the arena for the global object.
constexpr uint32_t GlobalObjectBlockBytes() {
  return sizeof(CGLOBAL) > kGlobalObjectBytes ? static_cast<uint32_t>(sizeof(CGLOBAL)) : kGlobalObjectBytes;
}

// Null before the entry function makes the object and after the arena goes.
CGLOBAL* GetGlobalObject();
void SetGlobalObject(CGLOBAL* global);

// The base folder with its trailing "/": included script files are named by
// it followed directly by the name. "" without a global object or before the
// run sets it.
const char* BaseDirectory();

// First-load packs are not used: every step they would guard is skipped.
bool IsFirstLoadOn();
