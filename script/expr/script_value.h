// The script value: the number every script language of the game passes
// around. Only the field that isFloat names is meaningful; a setter changes
// only the field it sets and the flag.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/table/number.h"

struct ScriptValue {
  float f;
  int32_t i;
  uint32_t isFloat;  // 0: the integer holds the value, 1: the float does

  ScriptValue SetInt(int32_t v) {
    i = v;
    isFloat = 0;
    return *this;
  }
  ScriptValue SetFloat(float v) {
    f = v;
    isFloat = 1;
    return *this;
  }
  ScriptValue Set(float fv, int32_t iv, uint32_t flag) {
    f = fv;
    i = iv;
    isFloat = flag;
    return *this;
  }

  // A NaN is never equal.
  bool Equals(int32_t n) const { return isFloat ? f == static_cast<float>(n) : i == n; }

  // Two integers give an integer (wrapping in 32 bits, the quotient truncated
  // toward zero); otherwise the float wins, in single precision.
  ScriptValue Add(const ScriptValue& o) const;
  ScriptValue Sub(const ScriptValue& o) const;
  ScriptValue Mul(const ScriptValue& o) const;
  ScriptValue Div(const ScriptValue& o) const;

  // Adds in place, clearing the field that does not hold the value.
  ScriptValue AddInt(int32_t n) {
    if (isFloat) {
      f += static_cast<float>(n);
      i = 0;
    } else {
      i = static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(n));
      f = 0.0f;
    }
    return *this;
  }

  float AsFloat() const { return isFloat ? f : static_cast<float>(i); }
};
static_assert(sizeof(ScriptValue) == 12);

// The value read as one type: the float rounded halves away from zero, or the
// integer converted.
inline int32_t GetArgInt(const ScriptValue& v) { return v.isFloat ? RoundToInt(v.f) : v.i; }
inline float GetArgFloat(const ScriptValue& v) { return v.AsFloat(); }

// Whether a number's integer reading i and float reading f differ by less
// than eps. Measured in single precision, so an integer that a float cannot
// hold exactly (0x12345678) still counts as whole.
inline bool NearInt(int32_t i, float f, float eps) { return std::fabs(static_cast<float>(i) - f) < eps; }

inline ScriptValue ScriptValue::Add(const ScriptValue& o) const {
  ScriptValue r{};
  if (isFloat | o.isFloat)
    r.SetFloat(AsFloat() + o.AsFloat());
  else
    r.SetInt(static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(o.i)));
  return r;
}

inline ScriptValue ScriptValue::Sub(const ScriptValue& o) const {
  ScriptValue r{};
  if (isFloat | o.isFloat)
    r.SetFloat(AsFloat() - o.AsFloat());
  else
    r.SetInt(static_cast<int32_t>(static_cast<uint32_t>(i) - static_cast<uint32_t>(o.i)));
  return r;
}

inline ScriptValue ScriptValue::Mul(const ScriptValue& o) const {
  ScriptValue r{};
  if (isFloat | o.isFloat)
    r.SetFloat(AsFloat() * o.AsFloat());
  else
    r.SetInt(static_cast<int32_t>(static_cast<uint32_t>(i) * static_cast<uint32_t>(o.i)));
  return r;
}

// Integer division by zero gives 0; the most negative integer divided by -1
// wraps to itself.
inline ScriptValue ScriptValue::Div(const ScriptValue& o) const {
  ScriptValue r{};
  if (isFloat | o.isFloat) {
    r.SetFloat(AsFloat() / o.AsFloat());
  } else if (o.i == 0) {
    r.SetInt(0);
  } else if (o.i == -1) {
    r.SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(i)));
  } else {
    r.SetInt(i / o.i);
  }
  return r;
}
