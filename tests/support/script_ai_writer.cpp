/*
 * Builds a script-AI file in a buffer that has its full size from the start, so the setters
 * overwrite bytes at fixed places and may be called in any order, the last write winning. A rule
 * is first turned into its record by AiRule::Record and then copied into its slot of the table.
 */
#include "tests/support/script_ai_writer.h"

#include <algorithm>
#include <cstring>

#include "tests/support/byte_writer.h"

std::vector<uint8_t> AiRule::Record() const {
  std::vector<uint8_t> out;
  PutFloat(out, facingWindow);
  PutFloat(out, directionWindow);
  PutFloat(out, minDistance);
  PutFloat(out, maxDistance);
  // The order of the writes is the record's layout: 16 bytes of floats, 10 of these words and 6
  // single bytes make 32, and three 32-byte arguments bring it to 128.
  for (int16_t v : {restTime, cooldown, parameter, variableOperand, probability})
    PutLe16(out, static_cast<uint16_t>(v));
  out.push_back(static_cast<uint8_t>(selfCondition));
  out.push_back(static_cast<uint8_t>(targetCondition));
  out.push_back(static_cast<uint8_t>(opcode));
  out.push_back(nextOnFire);
  out.push_back(nextOnFail);
  out.push_back(static_cast<uint8_t>(variableCode));
  for (const std::vector<uint8_t>& code : args) {
    std::vector<uint8_t> field(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(code.size(), 32)));
    field.resize(32, 0);
    AppendBytes(out, field);
  }
  return out;
}

ScriptAiWriter::ScriptAiWriter() : bytes_(kFileSize, 0) { Header("ScriptAI Bin"); }

ScriptAiWriter& ScriptAiWriter::Header(const char* text) {
  // Cleared first, so that a shorter text leaves nothing of an earlier header behind.
  std::fill(bytes_.begin(), bytes_.begin() + 20, 0);
  std::memcpy(bytes_.data(), text, std::min<size_t>(std::strlen(text), 20));
  return *this;
}

ScriptAiWriter& ScriptAiWriter::Word20(int32_t value) {
  PutLe32At(bytes_, 20, static_cast<uint32_t>(value));
  return *this;
}

ScriptAiWriter& ScriptAiWriter::FloatHeight(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutLe32At(bytes_, 32, bits);
  return *this;
}

ScriptAiWriter& ScriptAiWriter::Byte(size_t at, uint8_t value) {
  bytes_.at(at) = value;
  return *this;
}

ScriptAiWriter& ScriptAiWriter::Rule(size_t index, const std::vector<uint8_t>& record) {
  // The index is not checked and must be below 72; rule 71 starts at 9128 and ends at 9256, the
  // file's end.
  uint8_t* out = bytes_.data() + kRulesAt + index * kRuleSize;
  std::memset(out, 0, kRuleSize);
  std::memcpy(out, record.data(), std::min(record.size(), kRuleSize));
  return *this;
}

ScriptAiWriter& ScriptAiWriter::NumberedRules() {
  for (size_t i = 0; i < kRuleCount; ++i)
    for (size_t j = 0; j < kRuleSize; ++j)
      bytes_[kRulesAt + i * kRuleSize + j] = static_cast<uint8_t>((i * 7 + j) % 251 + 1);
  return *this;
}

std::vector<uint8_t> ScriptAiWriter::RuleBytes() const {
  return std::vector<uint8_t>(bytes_.begin() + kRulesAt, bytes_.end());
}
