// Script values written short: I(3), F(1.5f).
#pragma once

#include "script/expr/script_value.h"

inline ScriptValue I(int32_t v) { return ScriptValue{}.SetInt(v); }
inline ScriptValue F(float v) { return ScriptValue{}.SetFloat(v); }
