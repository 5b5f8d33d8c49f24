#include "shell/global.h"

#include <cstring>
#include <new>
#include <string>

#include "actor/touch_handler.h"
#include "core/file/archive.h"
#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/pack_list.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "core/save/save_system.h"
#include "core/sys/error_box.h"
#include "core/sys/str_format.h"
#include "core/sys/time.h"
#include "effect/efx_library.h"
#include "effect/ripple.h"
#include "effect/weather.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphics_host.h"
#include "input/input_mgr.h"
#include "model/global_model.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/os.h"
#include "platform/timer/timer.h"
#include "render/text_encoding.h"
#include "shell/bad_data_stop.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "shell/movie.h"
#include "shell/pad_button_map.h"
#include "shell/paths.h"
#include "shell/run_frames.h"
#include "shell/run_log.h"
#include "shell/save_dialog_host.h"
#include "shell/run_options.h"
#include "shell/shell_host.h"
#include "shell/startup_trace.h"
#include "shell/system_data.h"

namespace {

CGLOBAL* g_global = nullptr;

constexpr char kMemoryFailed[] = "Memory Allocation Failed.";
constexpr char kGraphicsFailed[] = "Graphics Initialization Failed.";
constexpr int32_t kGlyphCacheCells = 72;
constexpr int32_t kAsyncRequests = 128;
constexpr uint8_t kTextSize = 16;

// The list key table's non-zero words, as (index, value).
constexpr int32_t kListKeys[][2] = {
    {0, 1},    {1, 16},   {3, 15},   {4, 3},    {5, 1},    {6, 12},   {7, 9},    {8, 16},   {9, 4},
    {10, 2},   {11, 10},  {12, 11},  {13, 17},  {14, 18},  {15, 15},  {16, 16},  {28, 25},  {29, 26},
    {30, 27},  {31, 28},  {67, 3},   {68, 28},  {69, 32},  {70, 10},  {71, 34},  {72, 4},   {73, 30},
    {74, 26},  {75, 16},  {76, 17},  {77, 0},   {78, 10},  {79, 1},   {80, 2},   {102, 35}, {103, 36},
    {104, 37}, {105, 38},
};

struct SystemTextureFile {
  SystemTexture slot;
  const char* path;
  bool language;  // lies in the language folder
};

// In the order GameRun loads them; black and white come later, by themselves.
constexpr SystemTextureFile kSystemTextureFiles[] = {
    {kTexSmallFont, "system/sfont.itp", false},       {kTexRuneFont, "system/runefont.itp", false},
    {kTexFaceNames, "system/facename.itp", false},    {kTexConsoleButtons, "system/pspbtn.itp", false},
    {kButtonGlyphSheet, "system/button.itp", false},    {kItemIconSheet, "system/itmicon1.itp", false},
    {kItemIconSheet2, "system/itmicon1.itp", false},   {kAsciiDigitSheet, "system/ascii2l.itp", false},
    {kSkillIconSheet, "system/sklicon2.itp", false},   {kBattleHudSheet, "system/if_btl.itp", false},
    {kMessageHudSheet, "system/if_mesen.itp", false},      {kTexMenuCommon, "system/menucom.itp", true},
    {kTexMenuParts1, "system/menu_mt1.itp", true},    {kTexMenuParts2, "system/menu_mt2.itp", true},
    {kTexEffectGlow, "efx/tex/ef_kona1.itp", false},  {kTexCloud, "system/kumo01.itp", false},
    {kTexEffectSheet, "system/ef_00_18.itp", false},  {kTexBubble, "efx/tex/awa001.itp", false},
    {kMapIconSheet, "system/map_icon.itp", false},     {kTexFieldIcons, "system/ficon.itp", false},
};

// The order of the shut-down's release: white and black first, then the rest
// as they were loaded.
constexpr SystemTexture kReleaseOrder[] = {
    kTexWhite,     kTexBlack,      kTexSmallFont,   kTexRuneFont,   kTexFaceNames,  kTexConsoleButtons,
    kButtonGlyphSheet, kItemIconSheet, kItemIconSheet2, kAsciiDigitSheet, kSkillIconSheet, kBattleHudSheet,
    kMessageHudSheet,   kTexMenuCommon, kTexMenuParts1,  kTexMenuParts2, kTexEffectGlow, kTexCloud,
    kTexEffectSheet, kTexBubble,   kMapIconSheet,    kTexFieldIcons,
};
static_assert(sizeof(kReleaseOrder) / sizeof(kReleaseOrder[0]) == kSystemTextureCount);

constexpr uint32_t kScratchBytes[kAtodeSlots] = {kAtodeFrameScratchBytes, kAtodeFrameScratchBytes,
                                                 kAtodeFrameScratchBytes, kAtodeFrameScratchBytes,
                                                 kAtodeImmediateScratchBytes};

// A frame's length on the manual clock of a headless run: the frame-rate
// code counts 1/120 second; unlimited runs at 120 frames a second. Rounded
// up, so that 30 frames a second measure as 30 and not a hair more.
uint64_t HeadlessFrameMicro(int32_t code) {
  const uint64_t units = code > 0 ? static_cast<uint64_t>(code) : 1;
  return (units * 1000000 + 119) / 120;
}

struct RunFrames {
  uint64_t frameEnd;
  int32_t frames;
  int32_t limit;
  bool inputEnded;  // the run quits because its scripted input is over
  uint64_t realEnd;  // the real clock at the end of the last frame
};
RunFrames g_runFrames{};

// Polls a run without "--frames" goes on after its scripted input's last
// line, so that what the last line started can finish, before it quits.
constexpr uint32_t kInputEndPolls = 120;

// The game window as the services that take a window handle see it.
void* GameWindowHandle() { return reinterpret_cast<void*>(static_cast<uintptr_t>(GameWindow().handle)); }

void FreeScratch(VFMemory (&scratch)[kAtodeSlots]) {
  for (VFMemory& block : scratch) {
    if (block.external == 0) MemFree(block.buffer);
    block.buffer = nullptr;
    block.base = block.current = nullptr;
    block.remaining = 0;
    block.lock.Delete();
  }
}

// Says at which frame the run ends and why, with the poll of the scripted
// input when a script drives the run.
void LogQuit(int32_t frames, int32_t frame_limit, bool window_closed) {
  if (!RunLogOn()) return;
  char why[64];
  if (window_closed) {
    StrFormat(why, "because the window was closed");
  } else if (BadDataExitCode() != 0) {
    StrFormat(why, "on bad data");
  } else if (frames == frame_limit) {
    StrFormat(why, "after --frames %d", frame_limit);
  } else if (g_runFrames.inputEnded) {
    StrFormat(why, "at the end of the input");
  } else {
    StrFormat(why, "from the menu");
  }
  SetRunLogFrame(frames);
  LogFrameRates();
  uint32_t last_poll = 0;
  const uint32_t polls = platform::input::HeadlessPollCount();
  if (platform::input::ScriptLastPoll(&last_poll) && polls > 0) {
    RunLog("quit %s, poll %u", static_cast<const char*>(why), polls - 1);
  } else {
    RunLog("quit %s", static_cast<const char*>(why));
  }
}

}  // namespace

CGLOBAL* GetGlobalObject() { return g_global; }

void SetGlobalObject(CGLOBAL* global) { g_global = global; }

const char* BaseDirectory() { return g_global != nullptr ? g_global->base_folder : ""; }

bool IsFirstLoadOn() { return false; }

int CGLOBAL::GlobalInit(void* instance_handle) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  tick_decrement = 1.0f;
  new (&tex_mgr) CTexMgr_Y;
  paths.Init();
  for (int32_t& slot : system_textures) slot = -1;
  BindPixelCoordFlag(&pixel_coord);
  ResetFrameStepValues();

  kernel.frame_rate_code = FrameRateCode();
  kernel.vsync = GetSystemData().Byte(kSysVSync) != 0 ? 1 : 0;
  const int8_t window_mode = GetSystemData().Byte(kSysWindowMode);
  kernel.fullscreen = window_mode == 1 ? 1 : 0;
  kernel.borderless = window_mode == 2 ? 1 : 0;
  instance = instance_handle;

  for (int32_t slot = 0; slot < kAtodeSlots; ++slot) {
    scratch[slot].Init(kScratchBytes[slot], nullptr);
    slot_frames[slot] = 0;
  }

  SetGraphicsHost(&ShellGraphicsHost());
  if (kernel.Init(&tex_mgr, 1) != 1) {
    // The start-up released what it made; there is nothing to draw with.
    ShowErrorBox(kGraphicsFailed);
    FreeScratch(scratch);
    SetGraphicsHost(nullptr);
    BindPixelCoordFlag(nullptr);
    return 0;
  }

  main_sema.Create("MAINSEMA");
  scene_open = 0;
  load_cb_sema.Create("loadCBsema");
  atode_sema.Create("atodesema");

  void* block = MemAlloc(GameObjectBlockBytes(), "CGame", kMemFront);
  if (block == nullptr) {
    ShowErrorBox(kMemoryFailed);
    ShutDownGraphics();
    return 0;
  }
  std::memset(block, 0, GameObjectBlockBytes());
  game = new (block) CGame;
  game->Init(this);

  CreateAsyncMgr(kAsyncRequests);
  return 1;
}

void CGLOBAL::RestartTouchInput() {
  touch.InitTouchPanels();
  touch.SetTouchPanelEnable(0, 1);
  touch.SetTouchPanelEnable(1, 1);
  touch.ResetTouchPanelRanges();
  touch.EnableTouchGestures(0, 2, 1, nullptr);
  touch.EnableTouchGestures(0, 60, -1, nullptr);
  touch.EnableTouchGestures(1, 8, -1, nullptr);
  gesture.InitTouchGesture(&touch);
  gesture.SetTouchRegionHandler(OnTouchRegion);
}

void CGLOBAL::DrawSplashFrames() {
  // The first frame draws every three-digit number once in full-width
  // digits, so the glyph cache holds the digits before play.
  kernel.PumpMessages();
  kernel.SetRenderState(24, 0, 0);
  kernel.SetRenderState(23, 0, 0);
  kernel.SetRenderState(21, 0, 0);
  for (int32_t n = 0; n < kGlyphCacheCells; ++n) {
    const int32_t digits[3] = {n / 100, n / 10 % 10, n % 10};
    char wide[3][3];
    for (int32_t i = 0; i < 3; ++i) {
      wide[i][0] = static_cast<char>(0x82);
      wide[i][1] = static_cast<char>(0x4F + digits[i]);
      wide[i][2] = '\0';
    }
    char line[8];
    StrFormat(line, "%s%s%s", static_cast<const char*>(wide[0]), static_cast<const char*>(wide[1]),
              static_cast<const char*>(wide[2]));
    DrawPlainText(&text, 0.0f, 0.0f, line, 0xFFFFFFFFu, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
  }
  kernel.SetRenderState(29, 0, 0);
  kernel.SetRenderState(27, 0, 0);
  EndFrameAndDrawRandom(kernel);

  kernel.PumpMessages();
  kernel.SetRenderState(24, 0, 0);
  kernel.SetRenderState(21, 0, 0);
  kernel.SetRenderState(29, 0, 0);
  kernel.SetRenderState(27, 0, 0);
  EndFrameAndDrawRandom(kernel);
}

int CGLOBAL::GameRun() {
  // 1. The base folder: the one the run was given, else the executable's.
  TraceStartupStep("GetModuleDir");
  const std::string& given = GetRunOptions().data_folder;
  if (given.empty()) {
    GetModuleDir(base_folder, sizeof(base_folder));
  } else {
    // Given as the executable's folder would be: without its separator.
    StrCopyTrunc(base_folder, given.c_str(), sizeof(base_folder));
    const size_t length = std::strlen(base_folder);
    if (length > 1 && (base_folder[length - 1] == '/' || base_folder[length - 1] == '\\')) base_folder[length - 1] = '\0';
  }
  paths.SetTexDir(base_folder);
  paths.SetObjDir(base_folder);
  paths.SetAltDir(base_folder);
  paths.SetDataDir(base_folder);

  // 2. Without the archive every file is read loose.
  TraceStartupStep("OpenArchive");
  const char* index_path = paths.JoinDataDir("data.lst");
  OpenArchive(index_path, paths.JoinDataDir("data.psa"));

  // 3. Data paths join without the separator; included scripts with it.
  TraceStartupStep("SetBaseFolder");
  {
    SemaGuard lock(main_sema);
    GetPathRing().SetBaseFolder(base_folder);
  }
  StrCatTrunc(base_folder, "/", sizeof(base_folder));

  TraceStartupStep("FillListKeyTable");
  std::memset(list_keys, 0, sizeof(list_keys));
  for (const auto& [index, value] : kListKeys) list_keys[index] = static_cast<uint32_t>(value);

  TraceStartupStep("InitTouchPanels");
  RestartTouchInput();

  TraceStartupStep("StartInput");
  StartInput(instance, GameWindowHandle());

  TraceStartupStep("LoadSystemTextures");
  PathRing& ring = GetPathRing();
  for (const SystemTextureFile& file : kSystemTextureFiles) {
    const char* path = file.language ? ring.MakeLangPath(file.path) : ring.MakeDataPath(file.path);
    system_textures[file.slot] = tex_mgr.LoadFile(path, 0, 0);
  }

  TraceStartupStep("Font2Init");
  {
    char font_path[kPathChars];
    StrCopyTrunc(font_path, ring.MakeLangPath("system/font.itf"), sizeof(font_path));
    Font2Init(&font, &kernel, kGlyphCacheCells, font_path, ring.MakeDataPath("system/fontdat/sjisutf8.dat"),
              ring.MakeDataPath("system/fontdat/utf8sjis.dat"));
    NoteStartFile(font_path, font.font_data != nullptr);
  }
  Font2SetSize(&font, 0);

  TraceStartupStep("InitTextRenderer");
  InitTextRenderer(&text, &kernel, system_textures[kTexSmallFont], system_textures[kTexFaceNames],
                   system_textures[kTexRuneFont], system_textures[kTexConsoleButtons], &font);
  text.icon_hook = DrawTextIcon;
  text.font_pitch = kTextSize;

  TraceStartupStep("BuildPadButtonMap");
  BuildPadButtonMap(game->buttonAssign, text.pad_button_order);

  TraceStartupStep("InitSaveSystem");
  InitSaveSystem(&kernel, &font, "Quilmarion", ring.MakeDataPath("system/jis2utf.bin"),
                 ring.MakeDataPath("system/utf2jis.bin"));
  char save_root[kPathChars];
  SetSaveRoot(GetSaveRoot(save_root, sizeof(save_root)));
  char save_icon[kPathChars];
  char autosave_icon[kPathChars];
  GetSaveIconPath(save_icon);
  GetAutoSaveIconPath(autosave_icon);
  SetSaveIconPaths(save_icon, autosave_icon);
  InstallSaveDialogHost(this);

  TraceStartupStep("LoadBlackAndWhite");
  system_textures[kTexBlack] = tex_mgr.LoadFile(ring.MakeDataPath("system/black.itp"), 0, 0);
  system_textures[kTexWhite] = tex_mgr.LoadFile(ring.MakeDataPath("system/white.itp"), 0, 0);
  RippleLoadTextures();
  WeatherLoadTextures();

  TraceStartupStep("ShowGameWindow");
  kernel.ShowGameWindow();

  // The sound timer thread starts here.
  TraceStartupStep("SndInit");
  sound.Init(GameWindowHandle(), 0);

  TraceStartupStep("ClearGlobalModel");
  ClearGlobalModel();
  paths.SetObjDir(GetPathRing().BaseFolder());

  TraceStartupStep("SplashFrames");
  DrawSplashFrames();

  TraceStartupStep("CGame::LoadResources");
  game->LoadResources();

  TraceStartupStep("DeleteCCLm");
  SetCCLm(nullptr, first_load_pack_slot);
  DeleteCCLm(nullptr);
  first_load_pack_slot = 0;

  TraceStartupStep("PlayMovie");
  PlayMovie("logo", 1, 2);

  // Frames until the program is to end. A headless run on the manual clock
  // lets each frame take exactly one frame time. Manual timers (those of
  // headless runs) run here once time has moved, or the sound engine would
  // never run a pass; the headless mix follows the clock the same way.
  TraceStartupStep("FrameStep");
  StartRunFrames();
  for (;;) {
    BeginRunFrame();
    if (!FrameStep()) break;
    TraceStartupStep("FrameEnd");
    EndRunFrame();
  }
  LogQuit(RunFrameCount(), GetRunOptions().frames, kernel.quit != 0);

  ShutDown();
  return 0;
}

void CGLOBAL::ShutDownGraphics() {
  TraceStartupStep("GraphicSystem::Shutdown");
  kernel.Shutdown();
  GameWindow().Destroy();
  SetGraphicsHost(nullptr);
  BindPixelCoordFlag(nullptr);
  FreeScratch(scratch);
  main_sema.Delete();
  load_cb_sema.Delete();
  atode_sema.Delete();
}

void CGLOBAL::ShutDown() {
  TraceStartupStep("FlushCues");
  kernel.FlushCues();
  // The slot dialog draws with what goes below.
  InstallSaveDialogHost(nullptr);
  // A movie still playing when the program ends goes with its player.
  if (movie != nullptr) {
    MemFreeIfSet(movie->buffer);
    movie->player.Close();
    MemFree(movie);
    movie = nullptr;
  }
  TraceStartupStep("ReleaseDialogFont");
  ReleaseDialogFont(&text);
  TraceStartupStep("ReleaseSystemTextures");
  for (SystemTexture slot : kReleaseOrder) tex_mgr.Release(system_textures[slot], 0);

  // The sound thread stops before anything it uses goes.
  TraceStartupStep("SndShutdown");
  sound.Shutdown();
  TraceStartupStep("FreeAsyncMgr");
  kernel.FlushCues();
  FreeAsyncMgr();

  TraceStartupStep("EfxResetAll");
  EfxUnmarkTextures(&game->efx, 1);
  EfxResetAll(&game->efx);
  TraceStartupStep("AtodeFlush");
  AtodeFlush(1);

  TraceStartupStep("CGame::Shutdown");
  game->Shutdown();
  // The effect library lives in the game object's block: its effect objects
  // and definitions go with it.
  EfxShutdown(&game->efx);
  MemFree(game);
  game = nullptr;

  TraceStartupStep("ClearTouchRegions");
  touch.ClearTouchPanelGestures();
  gesture.ClearTouchRegions();

  TraceStartupStep("ReleaseBlackAndWhite");
  tex_mgr.Release(system_textures[kTexBlack], 1);
  tex_mgr.Release(system_textures[kTexWhite], 1);

  TraceStartupStep("CloseArchiveAndCache");
  ReleaseGlobalModel();
  FileCache::ClearAll();
  CloseArchive();

  TraceStartupStep("AtodeFlush");
  AtodeFlush(1);

  ShutDownGraphics();
  // The code tables are the program's; the arena they live in goes next.
  FreeTextCodeTables();
  TraceStartupStep("DestroyInput");
  DestroyInput();
  TraceStartupStep("FileSystemExit");
  FileSystemExit();
  // The arena holds this object: nothing of it is touched from here on.
  g_global = nullptr;
  TraceStartupStep("CoreSystemExit");
  CoreSystemExit();
}

void StartRunFrames() {
  g_runFrames = RunFrames{GetTimeMicro(), 0, GetRunOptions().frames, false, platform::RealMicro()};
  if (g_runFrames.limit == 0) SetQuitRequest(1);
}

void BeginRunFrame() {
  if (platform::IsManualClock()) {
    const CGLOBAL* global = GetGlobalObject();
    g_runFrames.frameEnd += HeadlessFrameMicro(global != nullptr ? global->kernel.frame_rate_code : 0);
    const uint64_t now = GetTimeMicro();
    if (now < g_runFrames.frameEnd) platform::AdvanceManualClock(g_runFrames.frameEnd - now);
  }
  platform::audio::HeadlessFollowClock();
  platform::timer::RunDue();
  SetRunLogFrame(g_runFrames.frames + 1);
}

void EndRunFrame() {
  const uint64_t now = platform::RealMicro();
  CountRunLogFrame(now - g_runFrames.realEnd);
  g_runFrames.realEnd = now;
  if (++g_runFrames.frames == g_runFrames.limit) SetQuitRequest(1);
  // Without "--frames" a scripted run ends a little after its last line:
  // a replay never stays running on its own.
  uint32_t last = 0;
  if (g_runFrames.limit < 0 && !g_runFrames.inputEnded && platform::input::ScriptLastPoll(&last) &&
      platform::input::HeadlessPollCount() > last + kInputEndPolls) {
    g_runFrames.inputEnded = true;
    SetQuitRequest(1);
  }
}

int32_t RunFrameCount() { return g_runFrames.frames; }
