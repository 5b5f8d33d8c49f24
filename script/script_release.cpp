/*
 * Drops holders of loaded script files, by record or by id; the last holder's release frees the
 * contents and takes the record out of the table.
 */
#include "script/script_release.h"

#include "script/script_file.h"

int32_t ReleaseScriptFile(ScriptFile* file) {
  // A count of 1 or less goes on to the free and is not lowered first.
  if (__atomic_load_n(&file->refCount, __ATOMIC_ACQUIRE) >= 2) {
    __atomic_sub_fetch(&file->refCount, 1, __ATOMIC_ACQ_REL);
    return 1;
  }
  FreeScriptFile(file, 1);
  return 2;
}

int32_t ReleaseScript(int32_t id, int32_t index) {
  if (ScriptFileTable.items == nullptr) return 0;
  for (uint32_t i = 0; i < ScriptFileTable.count; ++i) {
    if (index >= 0 && i != static_cast<uint32_t>(index)) continue;
    auto* file = static_cast<ScriptFile*>(ScriptFileTable.items[i]);
    if (file == nullptr || file->id != id) continue;
    return ReleaseScriptFile(file);
  }
  return 0;
}
