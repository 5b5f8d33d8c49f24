// A character whose queries answer what the test set.
#pragma once

#include <cstring>
#include <map>

#include "actor/char_mgr.h"
#include "script/expr/script_value.h"

class FakeChar : public CCharMgr {
public:
  explicit FakeChar(const char* objectName = "") { std::strncpy(name, objectName, sizeof name - 1); }

  void GetInfo(ScriptValue* out, int32_t index) override {
    const auto it = info.find(index);
    if (it != info.end()) *out = it->second;
  }
  int32_t IsKey(int32_t layer) override {
    lastKeyLayer = layer;
    return key;
  }
  int32_t IsMoving() override { return moving; }
  int32_t IsWalking() override { return walking; }

  std::map<int32_t, ScriptValue> info;
  int32_t key = 0;
  int32_t moving = 0;
  int32_t walking = 0;
  int32_t lastKeyLayer = -1;
};
