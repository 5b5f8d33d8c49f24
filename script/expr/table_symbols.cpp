#include "script/expr/table_symbols.h"

#include "script/expr/script_base.h"

int32_t ScriptTableSymbols::LoadHeader(const char* path) {
  int32_t set = -1;
  if (store_->OpenPuncSet("NORMAL", &set) == 0) return -1;
  const int32_t id = store_->LoadScriptBase(path, set);
  if (id < 0) store_->ReleasePuncSet(set);
  return id;
}

// The set given back is the one LoadHeader took, whatever set the text was
// first loaded with by another user of the same file.
void ScriptTableSymbols::ReleaseHeader(int32_t header) {
  if (store_->FindSlot(header) == nullptr) return;
  store_->ReleaseScriptBase(header, 0);
  store_->ReleasePuncSet(store_->sets.Find("NORMAL"));
}

int32_t ScriptTableSymbols::EvalInt(int32_t header, const char* text) {
  return store_->EvalDefineInt(header, text, nullptr);
}

float ScriptTableSymbols::EvalFloat(int32_t header, const char* text) {
  return store_->EvalDefineFloat(header, text, nullptr);
}

void InstallTableSymbols(ScriptBase* store) {
  static ScriptTableSymbols symbols(nullptr);
  symbols = ScriptTableSymbols(store);
  SetTableSymbols(store != nullptr ? &symbols : nullptr);
}
