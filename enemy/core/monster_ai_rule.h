// One rule of a kind's rule table as the rule AI reads it, and the reader
// that makes it from the 128 little-endian bytes of a script-AI file.
#pragma once

#include <cstdint>

constexpr int32_t kRuleExprBytes = 32;
constexpr uint32_t kRuleRecordBytes = 128;
constexpr int32_t kRuleTableRecords = 72;  // 8 main rules, then 64 chained ones

// Executing a rule's action reads its rest time, parameter and opcode, and
// evaluates its three argument expressions for the words.
struct MonsterAIRule {
  float facingWindow;     // degrees
  float directionWindow;  // degrees
  float minDistance;
  float maxDistance;
  int16_t restTime;   // ticks the rule AI rests after the action
  int16_t cooldown;   // ticks
  int16_t parameter;  // the action's parameter, read signed
  int16_t variableOperand;
  int16_t probability;  // per mille
  int8_t selfCondition;
  int8_t targetCondition;
  int8_t opcode;  // the action, 1..83
  uint8_t nextOnFire;
  uint8_t nextOnFail;
  int8_t variableCode;
  uint8_t args[3][kRuleExprBytes];  // compiled expressions giving w1, w2, w3
};

// The record at bytes, field by field (kRuleRecordBytes are read).
MonsterAIRule ReadMonsterAIRule(const uint8_t* bytes);
// kRuleTableRecords records from kRuleTableRecords x kRuleRecordBytes bytes.
void ReadRuleTable(const uint8_t* bytes, MonsterAIRule* out);
