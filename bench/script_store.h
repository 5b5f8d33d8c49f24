// For benchmarks: the core, the file layer, the definition pools and an
// initialised script text store, all stopped again in reverse order.
#pragma once

#include <memory>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "script/expr/definitions.h"
#include "script/expr/script_base.h"

struct ScriptStoreSetup {
  ScriptStoreSetup() {
    CoreSystemInit();
    FileSystemInit();
    DefListPool.Create(kDefListPoolSize, "CSOC_Def", kPoolBelow);
    DefTablePool.Create(kDefTablePoolSize, "CSOC_DefSub", kPoolBack);
    store = std::make_unique<ScriptBase>();
    store->InitScriptBase();
  }
  ~ScriptStoreSetup() {
    store->ClearScriptBase();
    DefListPool.Clear();
    DefTablePool.Clear();
    FileSystemExit();
    CoreSystemExit();
  }
  ScriptStoreSetup(const ScriptStoreSetup&) = delete;
  ScriptStoreSetup& operator=(const ScriptStoreSetup&) = delete;

  std::unique_ptr<ScriptBase> store;
};
