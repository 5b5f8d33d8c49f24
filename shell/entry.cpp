#include "shell/entry.h"

#include <cstring>
#include <new>

#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/error_box.h"
#include "game/records/achieve.h"
#include "game/records/leaderboards.h"
#include "game/records/records.h"
#include "input/input_host.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "platform/achievements/achievements.h"
#include "platform/file.h"
#include "platform/launcher/launcher.h"
#include "shell/bad_data_stop.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/run_log.h"
#include "shell/shell_host.h"
#include "shell/startup_trace.h"
#include "shell/system_data.h"
#include "sound/sound_host.h"

namespace {

constexpr char kLauncherName[] = "KrqLauncher.exe";
constexpr char kMemoryFailed[] = "Memory Allocation Failed.";
// The achievements service keeps its local store in the save folder, which
// may be deeper than a data path.
constexpr size_t kSaveFolderBytes = 4096;

// The launcher is wanted unless the whole command line is "nlc" (in any
// case), or the settings skip it without asking for it.
bool IsLauncherWanted(const char* command_line) {
  if (command_line != nullptr && SameNameNoCase(command_line, "nlc", 4)) return false;
  const SystemData& data = GetSystemData();
  return !(data.Byte(kSysLauncherSkip) != 0 && data.Byte(kSysLauncherRequest) == 0);
}

// Starts the launcher beside the executable, by its exact path. A path that
// does not fit is not cut (that would name another file): nothing starts.
bool StartLauncher() {
  char program[kPathChars];
  const size_t length = platform::GetExecutablePath(program, sizeof(program));
  if (length == 0 || length >= sizeof(program)) return false;
  char path[kPathChars];
  const uint32_t folder = ModuleDirOf(program, path, sizeof(path));
  if (folder + 1 + std::strlen(kLauncherName) >= sizeof(path)) return false;
  StrCatTrunc(path, "/", sizeof(path));
  StrCatTrunc(path, kLauncherName, sizeof(path));
  return platform::launcher::StartProgram(path);
}

// The run's achievements and leaderboards objects stop listening and go
// before the service they listen to.
void ShutDownAchievements() {
  CLeaderboards::Destroy();
  CAchieve::Destroy();
  TraceStartupStep("SteamAPI_Shutdown");
  platform::achievements::Shutdown();
}

// Ends a run that stops before the game: the file layer, the arena (and the
// global object in it) and the achievements service go.
void EndBeforeTheGame() {
  TraceStartupStep("FileSystemExit");
  FileSystemExit();
  SetGlobalObject(nullptr);
  TraceStartupStep("CoreSystemExit");
  CoreSystemExit();
  ShutDownAchievements();
}

}  // namespace

int WinMain(void* instance, void* /*previous_instance*/, const char* command_line, int /*show_command*/) {
  // What the run says names frame 0 until the frame loop starts.
  SetRunLogFrame(0);
  SetInputHost(&ShellInputHost());
  SetSoundHost(&ShellSoundHost());
  StartBadDataRun();
  TraceStartupStep("SteamAPI_Init");
  char save_folder[kSaveFolderBytes];
  if (!platform::achievements::Init(GetSaveFolder(save_folder, sizeof(save_folder)))) return 0;
  TraceStartupStep("CAchieve::Create");
  CAchieve::Create();
  TraceStartupStep("CLeaderboards::Create");
  CLeaderboards::Create();

  TraceStartupStep("CoreSystemInit");
  if (CoreSystemInit() == -1) {
    ShowErrorBox(kMemoryFailed);
    return 0;
  }
  TraceStartupStep("FileSystemInit");
  FileSystemInit();
  TraceStartupStep("MemAlloc CGLOBAL");
  void* block = MemAlloc(GlobalObjectBlockBytes(), "CGLOBAL", kMemFront);
  if (block == nullptr) {
    // A fresh arena always holds it; should it not, end as a failed arena does.
    ShowErrorBox(kMemoryFailed);
    EndBeforeTheGame();
    return 0;
  }
  CGLOBAL* global = new (block) CGLOBAL;
  SetGlobalObject(global);

  TraceStartupStep("LoadSystemData");
  LoadSystemData();
  TraceStartupStep("InitRecords");
  InitRecords();

  if (IsLauncherWanted(command_line)) {
    TraceStartupStep("StartLauncher");
    if (StartLauncher()) {
      EndBeforeTheGame();
      return 0;
    }
  }

  TraceStartupStep("SetLanguage");
  SetLanguage(GetSystemData().Byte(kSysLanguage) == 1 ? 0 : 1);
  TraceStartupStep("CreateInput");
  CreateInput();
  TraceStartupStep("ResetKeyConfig");
  ResetKeyConfig();
  TraceStartupStep("SyncKeyBindings");
  SyncKeyBindings();
  TraceStartupStep("RefreshDisplayModes");
  RefreshDisplayModes();
  TraceStartupStep("DecodeFrameRate");
  DecodeFrameRate();
  TraceStartupStep("ApplyWindowSize");
  ApplyWindowSize();

  TraceStartupStep("GlobalInit");
  if (global->GlobalInit(instance) == 0) {
    // The "Error" box was shown; the program ends without its frames.
    TraceStartupStep("DestroyInput");
    DestroyInput();
    EndBeforeTheGame();
    return 0;
  }
  TraceStartupStep("GameRun");
  global->GameRun();
  ShutDownAchievements();
  return BadDataExitCode();
}
