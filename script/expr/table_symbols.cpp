#include "script/expr/table_symbols.h"

#include "script/expr/script_base.h"

int32_t ScriptTableSymbols::LoadHeader(const char* path) {
  int32_t set = -1;
  if (store_->OpenPuncSet("NORMAL", &set) == 0) return -1;
  const int32_t id = store_->LoadScriptBase(path, set);
  if (id < 0) store_->ReleasePuncSet(set);
  return id;
}

void ScriptTableSymbols::ReleaseHeader(int32_t header) {
  const ScriptText* text = store_->FindSlot(header);
  if (text == nullptr) return;
  const int32_t set = text->set;
  store_->ReleaseScriptBase(header, 0);
  store_->ReleasePuncSet(set);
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
