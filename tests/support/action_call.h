// Calls one action-script handler of the command table directly, with the
// given arguments in order (an int, a float or a text each), on a layer of
// a character; the out-position the handler leaves is kept for the test.
#pragma once

#include <cstdio>
#include <initializer_list>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"

struct ActionCall {
  struct Arg {
    Arg(int32_t v) : value(ScriptValue{}.SetInt(v)) {}
    Arg(float v) : value(ScriptValue{}.SetFloat(v)) {}
    Arg(const char* t) : text(t) { value.SetInt(0); }
    ScriptValue value{};
    const char* text = "";
  };

  ScriptArg args[kActionArgs]{};
  float scale[2] = {1.0f, 1.0f};
  const uint8_t* next = nullptr;

  int32_t operator()(uint16_t opcode, CCharMgr& c, int32_t layer, std::initializer_list<Arg> list = {}) {
    int32_t i = 0;
    for (const Arg& a : list) {
      args[i].value = a.value;
      std::snprintf(args[i].text, sizeof args[i].text, "%s", a.text);
      ++i;
    }
    next = c.layers[layer].scriptPos;
    ActionContext x{args, layer, 1 - layer, 0, 0, &scale[0], &scale[1], &next};
    return ActionCommandTable[opcode - kActionOpcodeFirst](&c, &x);
  }
};
