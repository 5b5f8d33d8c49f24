// The script text store as the data tables' symbol evaluator: header scripts
// are loaded into the store with the "NORMAL" punctuation set and cells are
// evaluated with EvalDefineInt and EvalDefineFloat.
#pragma once

#include "core/table/table_symbols.h"

class ScriptBase;

class ScriptTableSymbols final : public TableSymbols {
public:
  explicit ScriptTableSymbols(ScriptBase* store) : store_(store) {}

  int32_t LoadHeader(const char* path) override;
  void ReleaseHeader(int32_t header) override;
  int32_t EvalInt(int32_t header, const char* text) override;
  float EvalFloat(int32_t header, const char* text) override;

private:
  ScriptBase* store_;
};

// Makes the store the tables' evaluator for the rest of the run; null
// removes it. Called once the store is initialised.
void InstallTableSymbols(ScriptBase* store);
