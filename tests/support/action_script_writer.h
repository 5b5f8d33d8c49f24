// Writes compiled action scripts byte for byte from their form: u16
// statement words, each followed by its tagged arguments (0xFFFF text: u32
// length, the bytes, a zero byte; 0xFFFE i32; 0xFFFD f32; 0xFFFC compiled
// expression: u32 length, the code), and the end word 0xFFF9. Conditions
// are framed: 0xFFFA, u32 L = n + 5, u16 n, n bytes of code, a zero byte,
// 0xFFFB. if (0xC036), else if (0xC037), else (0xC038) and switch (0xC039)
// open a block with 0xC059 and u32 B, the bytes from after B to after the
// block's closing 0xC056. case (0xC057, with a condition frame) and default
// (0xC058) carry u32 N, the bytes from the start of N to the next case,
// default, closing or end word; break is 0xC055.
//
//   std::vector<uint8_t> script = ActionScriptWriter()
//       .Word(0xC001).Int(10)
//       .If(ExprCode().Int(1).End().bytes).Word(0xC002).Close()
//       .End();
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class ActionScriptWriter {
public:
  ActionScriptWriter& Word(uint16_t word);
  ActionScriptWriter& Int(int32_t value);
  ActionScriptWriter& Float(float value);
  ActionScriptWriter& Text(std::string_view text);
  ActionScriptWriter& Expr(const std::vector<uint8_t>& code);

  ActionScriptWriter& If(const std::vector<uint8_t>& condition);
  ActionScriptWriter& ElseIf(const std::vector<uint8_t>& condition);
  ActionScriptWriter& Else();
  ActionScriptWriter& Switch(const std::vector<uint8_t>& value);
  ActionScriptWriter& Case(const std::vector<uint8_t>& value);
  ActionScriptWriter& Default();
  ActionScriptWriter& Break();
  // Closes the innermost open block; a pending case or default leads here.
  ActionScriptWriter& Close();
  // The bytes with the end word: a pending case or default leads to it,
  // and so does the B of every block still open.
  std::vector<uint8_t> End();

  // The bytes so far (no end word).
  const std::vector<uint8_t>& Bytes() const { return out_; }
  size_t Size() const { return out_.size(); }

private:
  ActionScriptWriter& Condition(const std::vector<uint8_t>& code);
  ActionScriptWriter& OpenBlock();
  ActionScriptWriter& Label();
  void FillPending();

  std::vector<uint8_t> out_;
  std::vector<size_t> blocks_;  // offsets of the open blocks' B fields
  size_t pending_ = SIZE_MAX;   // offset of the pending N field
};
