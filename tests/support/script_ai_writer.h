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

// One rule record by its fields, written field by field: the windows in
// degrees, the distances, the i16 fields, the condition, opcode, next-rule
// and variable bytes, and three argument expressions (compiled code, cut or
// zero-filled to 32 bytes; none is an empty expression). The defaults pass
// every test: open windows, any distance up to 1000, chance 1000.
struct AiRule {
  float facingWindow = 360.0f;
  float directionWindow = 360.0f;
  float minDistance = 0.0f;
  float maxDistance = 1000.0f;
  int16_t restTime = 0;
  int16_t cooldown = 0;
  int16_t parameter = 0;
  int16_t variableOperand = 0;
  int16_t probability = 1000;
  int8_t selfCondition = 0;
  int8_t targetCondition = 0;
  int8_t opcode = 0;
  uint8_t nextOnFire = 0;
  uint8_t nextOnFail = 0;
  int8_t variableCode = 0;
  std::vector<uint8_t> args[3];

  std::vector<uint8_t> Record() const;
};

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
  ScriptAiWriter& Rule(size_t index, const AiRule& rule) { return Rule(index, rule.Record()); }
  // Every rule byte numbered: byte j of record i is (i * 7 + j) mod 251 + 1,
  // so that a rule moved, cut or missing shows.
  ScriptAiWriter& NumberedRules();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The rule table alone, as a loader keeps it.
  std::vector<uint8_t> RuleBytes() const;

private:
  std::vector<uint8_t> bytes_;
};
