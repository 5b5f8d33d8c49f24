// A character whose information values answer what the test set.
#pragma once

#include <cstring>
#include <map>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "script/expr/script_value.h"

template <class Base>
class FakeCharOf : public Base {
public:
  explicit FakeCharOf(const char* objectName = "") { std::strncpy(this->name, objectName, sizeof this->name - 1); }

  int GetInfo(ScriptValue* out, int32_t index) override {
    const auto it = info.find(index);
    if (it == info.end()) return 0;
    *out = it->second;
    return 1;
  }

  std::map<int32_t, ScriptValue> info;
};

using FakeChar = FakeCharOf<CCharMgr>;
// A party character: it has a member block.
using FakePlayer = FakeCharOf<CPlayer>;

// A character with an event attack that counts its uses.
class EventAttacker : public CCharMgr {
public:
  int HasEventAttack() override { return 1; }
  void EventAttack() override { ++attacks; }
  int attacks = 0;
};
