#include "shell/global.h"

#include <cstring>
#include <string>

#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "input/input_mgr.h"
#include "shell/base_directory.h"
#include "shell/paths.h"
#include "shell/run_options.h"
#include "shell/startup_trace.h"

namespace {

CGLOBAL* g_global = nullptr;

}  // namespace

CGLOBAL* GetGlobalObject() { return g_global; }

void SetGlobalObject(CGLOBAL* global) { g_global = global; }

int CGLOBAL::GlobalInit(void* /*instance*/) {
  game = nullptr;
  std::memset(storage_, 0, sizeof(storage_));
  return 1;
}

int CGLOBAL::GameRun() {
  // The base folder: the one the run was given, else the executable's. Data
  // paths join to it without a separator at its end; the script front end
  // takes it with one.
  std::string base = GetRunOptions().data_folder;
  if (base.empty()) {
    char module_dir[4096];
    GetModuleDir(module_dir, sizeof(module_dir));
    base = module_dir;
  }
  GetPathRing().SetBaseFolder(base.c_str());
  SetBaseDirectory((std::string(GetPathRing().BaseFolder()) + "/").c_str());
  TraceStartupStep("StartInput");
  StartInput(nullptr, nullptr);

  TraceStartupStep("DestroyInput");
  DestroyInput();
  TraceStartupStep("FileSystemExit");
  FileSystemExit();
  // The arena holds this object: nothing of it is touched from here on.
  g_global = nullptr;
  TraceStartupStep("CoreSystemExit");
  CoreSystemExit();
  return 0;
}
