// The steps the run function reports to the start-up hook, in order: its
// start-up, the frame loop and its shut-down down to the arena.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string>& GameRunSteps() {
  static const std::vector<std::string> steps = {
      "GetModuleDir", "OpenArchive", "SetBaseFolder", "FillListKeyTable", "InitTouchPanels", "StartInput",
      "LoadSystemTextures", "Font2Init", "InitTextRenderer", "BuildPadButtonMap", "InitSaveSystem",
      "LoadBlackAndWhite", "ShowGameWindow", "SndInit", "ClearGlobalModel", "SplashFrames",
      "CGame::LoadResources", "DeleteCCLm", "PlayMovie", "FrameStep",
      // shut-down
      "FlushCues", "ReleaseDialogFont", "ReleaseSystemTextures", "SndShutdown", "FreeAsyncMgr", "EfxResetAll",
      "AtodeFlush", "CGame::Shutdown", "ClearTouchRegions", "ReleaseBlackAndWhite", "CloseArchiveAndCache",
      "AtodeFlush", "GraphicSystem::Shutdown", "DestroyInput", "FileSystemExit", "CoreSystemExit",
  };
  return steps;
}
