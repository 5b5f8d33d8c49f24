// Event-script files for tests, as the compiled-script reader would load
// them: a record in the table of loaded files, held by the test as a map
// holds its script, with function bodies of compiled statements built by
// StatementBytes. Also installs command handlers for the opcodes a test
// uses and takes them out again.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "script/script_file.h"
#include "script/script_release.h"
#include "script/statement.h"

// Compiled statements: each an opcode with integer arguments.
class StatementBytes {
public:
  StatementBytes& Op(uint16_t opcode, std::initializer_list<int32_t> ints = {}) {
    Put16(opcode);
    for (int32_t v : ints) {
      Put16(kArgInt);
      Put32(static_cast<uint32_t>(v));
    }
    return *this;
  }
  StatementBytes& End() { return Op(kOpEndOfBlock); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  void Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

// The table of loaded files for the test's life, with what the test loaded
// released at the end.
class ScriptFiles {
public:
  ScriptFiles() { made_ = ScriptFileTable.Create(32, "CScript", 1); }
  ~ScriptFiles() {
    for (int32_t id : held_) ReleaseScript(id, -1);
    FreeAllScripts();
    ScriptFileTable.Clear();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) EventCommandTable[it->first - kOpEndOfBlock] = it->second;
  }
  ScriptFiles(const ScriptFiles&) = delete;
  ScriptFiles& operator=(const ScriptFiles&) = delete;

  bool Made() const { return made_; }

  // A loaded file of the functions; its id, or -1 when the arena is out.
  int32_t Add(const char* name, const std::vector<std::pair<std::string, StatementBytes>>& functions) {
    auto* file = static_cast<ScriptFile*>(ScriptFileTable.Add(sizeof(ScriptFile), "CScript"));
    if (file == nullptr) return -1;
    std::memset(file, 0, sizeof *file);
    const auto count = static_cast<uint32_t>(functions.size());
    file->funcs = static_cast<ScriptFunc*>(MemAllocRef(&file->funcs, count * sizeof(ScriptFunc), "funcs"));
    std::memset(file->funcs, 0, count * sizeof(ScriptFunc));
    size_t blobSize = 0;
    for (const auto& f : functions) blobSize += f.second.Bytes().size();
    auto* blob = static_cast<uint8_t*>(MemAllocRef(&file->funcs[0].body, static_cast<uint32_t>(blobSize), "funcb"));
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const std::vector<uint8_t>& bytes = functions[i].second.Bytes();
      std::memcpy(blob + at, bytes.data(), bytes.size());
      if (i > 0) MemSetRef(&file->funcs[i].body, blob + at, 0, 0);
      std::strncpy(file->funcs[i].name, functions[i].first.c_str(), sizeof file->funcs[i].name - 1);
      file->funcs[i].length = static_cast<uint32_t>(bytes.size());
      file->funcs[i].owner = file;
      at += bytes.size();
    }
    file->count = static_cast<int32_t>(count);
    std::strncpy(file->name, name, sizeof file->name - 1);
    file->textId = kCompiledScript;
    file->refCount = 1;
    file->id = TakeScriptFileId();
    held_.push_back(file->id);
    return file->id;
  }

  // Holders of the file besides the test's own.
  static int32_t Holders(int32_t id) {
    for (uint32_t i = 0; i < ScriptFileTable.count; ++i) {
      const auto* file = static_cast<const ScriptFile*>(ScriptFileTable.items[i]);
      if (file->id == id) return file->refCount - 1;
    }
    return -1;
  }

  void Handle(uint16_t opcode, ScriptCommandHandler handler) {
    saved_.emplace_back(opcode, EventCommandTable[opcode - kOpEndOfBlock]);
    EventCommandTable[opcode - kOpEndOfBlock] = handler;
  }

private:
  bool made_ = false;
  std::vector<int32_t> held_;
  std::vector<std::pair<uint16_t, ScriptCommandHandler>> saved_;
};
