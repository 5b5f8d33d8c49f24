// Writes script-AI files (".sab") from their format: 9,256 bytes, little-
// endian. A 20-byte header ("ScriptAI Bin", zero-filled), the settings
// (i32 at 20; bytes at 24 rule-AI mode, 25 targeting, 26 water behaviour,
// 27 first main rule, 28 default movement order; three reserved bytes;
// f32 float height at 32), four reserved bytes, then 72 rule records of 128
// bytes from byte 40: the 8 main rules and the 64 chained ones.
//
//   std::vector<uint8_t> file = ScriptAiWriter().RuleMode(0).Targeting(3).NumberedRules().Bytes();
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ScriptAiWriter {
public:
  static constexpr size_t kFileSize = 9256;
  static constexpr size_t kRulesAt = 40;
  static constexpr size_t kRuleSize = 128;
  static constexpr size_t kRuleCount = 72;

  ScriptAiWriter();

  ScriptAiWriter& Header(const char* text);  // up to 20 bytes, the rest zero
  ScriptAiWriter& Word20(int32_t value);
  ScriptAiWriter& RuleMode(uint8_t value) { return Byte(24, value); }
  ScriptAiWriter& Targeting(int8_t value) { return Byte(25, static_cast<uint8_t>(value)); }
  ScriptAiWriter& Water(uint8_t value) { return Byte(26, value); }
  ScriptAiWriter& FirstRule(int8_t value) { return Byte(27, static_cast<uint8_t>(value)); }
  ScriptAiWriter& DefaultOrder(int8_t value) { return Byte(28, static_cast<uint8_t>(value)); }
  ScriptAiWriter& FloatHeight(float value);
  ScriptAiWriter& Byte(size_t at, uint8_t value);
  // Rule record `index` (0..71), its bytes given (cut or zero-filled to 128).
  ScriptAiWriter& Rule(size_t index, const std::vector<uint8_t>& record);
  // Every rule byte numbered: byte j of record i is (i * 7 + j) mod 251 + 1,
  // so that a rule moved, cut or missing shows.
  ScriptAiWriter& NumberedRules();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The rule table alone, as a loader keeps it.
  std::vector<uint8_t> RuleBytes() const;

private:
  std::vector<uint8_t> bytes_;
};
