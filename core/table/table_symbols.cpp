/*
 * Keeps one evaluator pointer, which it does not own, and tests it on each call, so table loaders
 * may run before an evaluator is installed; a header id is then -1 and releasing it does nothing.
 */
#include "core/table/table_symbols.h"

#include "core/table/number.h"

namespace {

TableSymbols* g_symbols = nullptr;

}  // namespace

void SetTableSymbols(TableSymbols* symbols) { g_symbols = symbols; }

int32_t LoadTableHeader(const char* path) { return g_symbols != nullptr ? g_symbols->LoadHeader(path) : -1; }

void ReleaseTableHeader(int32_t header) {
  if (g_symbols != nullptr) g_symbols->ReleaseHeader(header);
}

int32_t EvalTableInt(int32_t header, const char* text) {
  return g_symbols != nullptr ? g_symbols->EvalInt(header, text) : StrToIntChecked(text);
}

float EvalTableFloat(int32_t header, const char* text) {
  return g_symbols != nullptr ? g_symbols->EvalFloat(header, text) : StrToFloat(text);
}
