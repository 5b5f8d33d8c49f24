// Text-kind script files for tests: a record in the table of loaded files
// whose functions are bodies inside a stored text of the script text store
// (the game has no loader of text scripts). The text holds, after any
// leading "#include" lines, its functions one after another, each a name
// and a braced body:
//   main { Wait(30) Message("hi") }  other { ... }
// A body is what stands between the braces.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"

// The record takes over one reference of the stored text, given back when
// the file is freed. The file id, or -1 (the reference left with the
// caller) when the text has another layout, the table is full or the arena
// is out.
inline int32_t AddTextScriptFile(ScriptBase& store, int32_t set, int32_t textId, const char* name) {
  const ScriptText* slot = store.FindSlot(textId);
  if (slot == nullptr || name == nullptr || std::strlen(name) >= kScriptNameBytes) return -1;
  struct Body {
    std::string name;
    const char* start;
    uint32_t length;
  };
  std::vector<Body> bodies;
  const char* p = slot->text;
  const char* const end = slot->text + slot->size - 1;
  char token[512];
  char* const slots[1] = {token};
  auto next = [&](const char** start) {
    *start = nullptr;
    const char* after = store.Tokenize(set, p, static_cast<uint32_t>(end - p), kStripPlain | kNestBrackets, slots,
                                       sizeof token, 1, start);
    p = after != nullptr ? after : end;
    return *start != nullptr;
  };
  const char* start = nullptr;
  while (p < end && next(&start)) {
    if (std::strcmp(token, "#include") == 0) {
      next(&start);
      continue;
    }
    Body body{token, nullptr, 0};
    if (!next(&start) || token[0] != '{' || p - start < 2 || p[-1] != '}') return -1;
    body.start = start + 1;
    body.length = static_cast<uint32_t>(p - 1 - body.start);
    bodies.push_back(body);
  }
  if (bodies.empty()) return -1;
  auto* file = static_cast<ScriptFile*>(ScriptFileTable.Add(sizeof(ScriptFile), "CScript"));
  if (file == nullptr) return -1;
  std::memset(file, 0, sizeof *file);
  const auto count = static_cast<uint32_t>(bodies.size());
  auto* funcs = static_cast<ScriptFunc*>(MemAllocRef(&file->funcs, count * sizeof(ScriptFunc), "funcs"));
  if (funcs == nullptr) {
    ScriptFileTableRemove(file);
    return -1;
  }
  std::memset(funcs, 0, count * sizeof(ScriptFunc));
  for (uint32_t i = 0; i < count; ++i) {
    funcs[i].owner = file;
    funcs[i].body = reinterpret_cast<const uint8_t*>(bodies[i].start);
    funcs[i].length = bodies[i].length;
    std::strncpy(funcs[i].name, bodies[i].name.c_str(), sizeof funcs[i].name - 1);
  }
  file->count = static_cast<int32_t>(count);
  std::strcpy(file->name, name);
  file->textId = textId;
  file->refCount = 1;
  file->id = TakeScriptFileId();
  return file->id;
}
