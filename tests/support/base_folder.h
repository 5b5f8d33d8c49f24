// A global object that carries only a base folder (and the game object of
// the one it stands in for), for code that reads the base folder without a
// running program (the script loader's includes).
#pragma once

#include <memory>
#include <string>

#include "shell/global.h"
#include "shell/paths.h"

class ScopedBaseFolder {
public:
  // The folder with its trailing "/".
  explicit ScopedBaseFolder(const std::string& folder)
      : global_(std::make_unique<CGLOBAL>()), previous_(GetGlobalObject()) {
    StrCopyTrunc(global_->base_folder, folder.c_str(), sizeof(global_->base_folder));
    global_->game = previous_ != nullptr ? previous_->game : nullptr;
    SetGlobalObject(global_.get());
  }
  ~ScopedBaseFolder() { SetGlobalObject(previous_); }
  ScopedBaseFolder(const ScopedBaseFolder&) = delete;
  ScopedBaseFolder& operator=(const ScopedBaseFolder&) = delete;

private:
  std::unique_ptr<CGLOBAL> global_;
  CGLOBAL* previous_;
};
