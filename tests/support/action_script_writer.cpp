/*
 * Builds a compiled script by appending to one byte buffer, so the order of calls is the order of
 * the statements. Lengths not yet known go out as zero and are patched later: the offsets of open
 * blocks wait on a stack, so blocks nest, while a single slot holds the offset of the latest case
 * or default.
 */
#include "tests/support/action_script_writer.h"

#include <cstring>

#include "tests/support/byte_writer.h"

ActionScriptWriter& ActionScriptWriter::Word(uint16_t word) {
  PutLe16(out_, word);
  return *this;
}

ActionScriptWriter& ActionScriptWriter::Int(int32_t value) {
  PutLe16(out_, 0xFFFE);
  PutLe32(out_, static_cast<uint32_t>(value));
  return *this;
}

ActionScriptWriter& ActionScriptWriter::Float(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutLe16(out_, 0xFFFD);
  PutLe32(out_, bits);
  return *this;
}

// The length leaves out the closing zero byte: "ab" is written with length 2 but takes three bytes
// after it.
ActionScriptWriter& ActionScriptWriter::Text(std::string_view text) {
  PutLe16(out_, 0xFFFF);
  PutLe32(out_, static_cast<uint32_t>(text.size()));
  out_.insert(out_.end(), text.begin(), text.end());
  out_.push_back(0);
  return *this;
}

ActionScriptWriter& ActionScriptWriter::Expr(const std::vector<uint8_t>& code) {
  PutLe16(out_, 0xFFFC);
  PutLe32(out_, static_cast<uint32_t>(code.size()));
  AppendBytes(out_, code);
  return *this;
}

// The 5 covers what follows L besides the code: two bytes of n, the zero byte and the two-byte end
// mark. Three bytes of code give L = 8.
ActionScriptWriter& ActionScriptWriter::Condition(const std::vector<uint8_t>& code) {
  PutLe16(out_, 0xFFFA);
  PutLe32(out_, static_cast<uint32_t>(code.size() + 5));
  PutLe16(out_, static_cast<uint32_t>(code.size()));
  AppendBytes(out_, code);
  out_.push_back(0);
  PutLe16(out_, 0xFFFB);
  return *this;
}

ActionScriptWriter& ActionScriptWriter::OpenBlock() {
  PutLe16(out_, 0xC059);
  blocks_.push_back(out_.size());
  PutLe32(out_, 0);
  return *this;
}

ActionScriptWriter& ActionScriptWriter::If(const std::vector<uint8_t>& condition) {
  return Word(0xC036).Condition(condition).OpenBlock();
}

ActionScriptWriter& ActionScriptWriter::ElseIf(const std::vector<uint8_t>& condition) {
  return Word(0xC037).Condition(condition).OpenBlock();
}

ActionScriptWriter& ActionScriptWriter::Else() { return Word(0xC038).OpenBlock(); }

ActionScriptWriter& ActionScriptWriter::Switch(const std::vector<uint8_t>& value) {
  return Word(0xC039).Condition(value).OpenBlock();
}

// N counts its own four bytes, unlike B: a field at offset 20 patched when the buffer holds 30
// bytes gets 10.
void ActionScriptWriter::FillPending() {
  if (pending_ == SIZE_MAX) return;
  PutLe32At(out_, pending_, static_cast<uint32_t>(out_.size() - pending_));
  pending_ = SIZE_MAX;
}

ActionScriptWriter& ActionScriptWriter::Label() {
  pending_ = out_.size();
  PutLe32(out_, 0);
  return *this;
}

ActionScriptWriter& ActionScriptWriter::Case(const std::vector<uint8_t>& value) {
  FillPending();
  return Word(0xC057).Condition(value).Label();
}

ActionScriptWriter& ActionScriptWriter::Default() {
  FillPending();
  return Word(0xC058).Label();
}

ActionScriptWriter& ActionScriptWriter::Break() { return Word(0xC055); }

// The pending N is filled before the closing word, so it leads to that word; B is filled after, so
// it takes the word in. With B at offset 12 and the block ending at 40, B is 24.
ActionScriptWriter& ActionScriptWriter::Close() {
  FillPending();
  Word(0xC056);
  if (!blocks_.empty()) {
    const size_t b = blocks_.back();
    blocks_.pop_back();
    PutLe32At(out_, b, static_cast<uint32_t>(out_.size() - (b + 4)));
  }
  return *this;
}

std::vector<uint8_t> ActionScriptWriter::End() {
  FillPending();
  while (!blocks_.empty()) {
    const size_t b = blocks_.back();
    blocks_.pop_back();
    PutLe32At(out_, b, static_cast<uint32_t>(out_.size() - (b + 4)));
  }
  // The end word goes into a copy, so the writer's own buffer stays without it and a second call
  // gives the same bytes.
  std::vector<uint8_t> bytes = out_;
  PutLe16(bytes, 0xFFF9);
  return bytes;
}
