/*
 * Assembles event-script text into the bytes of a script file. AssembleScript gets each function's
 * body from AssembleStatements, unless the options supply it, and there an Assembler reads the
 * text with one cursor and appends statements to one byte buffer by recursive descent. Jumps to
 * places not yet written go out as zero and are filled in once the target is known. The first
 * error ends the work and travels up as text. The file's header and entry table come after all
 * bodies are assembled, since the entries need their lengths.
 */
#include "tests/support/script_asm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/sys/byte_order.h"
#include "script/event_words.h"
#include "script/expr/expr_compile.h"
#include "script/statement.h"

namespace {

constexpr char kMagic[8] = {'K', 'R', '7', '_', 'S', 'C', 'P', '\0'};
// The most bytes one compiled expression may take; the compiler is given this as its buffer size.
constexpr int32_t kExprCapacity = 4096;

// A distance word to fill in once its target is known: the word's place
// and the end of its statement, which the distance counts from.
struct Patch {
  // Both are offsets into the output, not pointers, because the buffer moves as it grows.
  size_t at = 0;
  size_t next = 0;
};

// Holds references to the context, the options and the text, so all three must outlive it. Once an
// error is set the output is incomplete and must not be used.
class Assembler {
public:
  Assembler(const ScriptContext& ctx, const ScriptAsmOptions& options, const std::string& text)
      : ctx_(ctx), options_(options), text_(text) {}

  // The statements to the end of the text, closed with EndOfBlock.
  bool Function() {
    Statements(false);
    if (!Fail()) Op(kEvEndOfBlock);
    return !Fail();
  }

  std::vector<uint8_t> out;
  std::string error;

private:
  // ---- reading ----------------------------------------------------------------

  bool Fail() const { return !error.empty(); }
  void Error(const std::string& what) {
    // Only the first error is kept, with the cursor where it arose; those that follow are mostly
    // its consequences.
    if (error.empty()) error = what + " at offset " + std::to_string(p_);
  }

  void SkipSpace() {
    // Loops because a comment may be followed by more space or another comment; it ends when
    // neither is found.
    for (;;) {
      while (p_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[p_]))) ++p_;
      if (text_.compare(p_, 2, "//") == 0) {
        while (p_ < text_.size() && text_[p_] != '\n') ++p_;
      } else if (text_.compare(p_, 2, "/*") == 0) {
        const size_t end = text_.find("*/", p_ + 2);
        // An unclosed block comment swallows the rest of the text.
        p_ = end == std::string::npos ? text_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  char Peek() {
    // The space is consumed but the character is not. The end of the text reads as '\0', which
    // callers test for.
    SkipSpace();
    return p_ < text_.size() ? text_[p_] : '\0';
  }

  bool Expect(char c) {
    if (Peek() != c) {
      Error(std::string("expected '") + c + "'");
      return false;
    }
    ++p_;
    return true;
  }

  // A word, a number or a raw opcode: up to a space, a bracket, a colon or
  // a comma.
  std::string Atom() {
    SkipSpace();
    const size_t start = p_;
    // At a bracket, comma, colon or quote nothing is taken and the result is empty, which
    // Statement reports as an unexpected character.
    while (p_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[p_])) &&
           std::strchr("(){}:,\"", text_[p_]) == nullptr && text_.compare(p_, 2, "//") != 0 &&
           text_.compare(p_, 2, "/*") != 0)
      ++p_;
    return text_.substr(start, p_ - start);
  }

  std::string PeekAtom() {
    // The cursor goes back to before any space that Atom skipped, so a word that is only looked at
    // stays unread.
    const size_t at = p_;
    std::string atom = Atom();
    p_ = at;
    return atom;
  }

  // The text inside a bracketed group, nested brackets and quoted texts
  // kept whole.
  std::string Group() {
    if (!Expect('(')) return {};
    const size_t start = p_;
    int depth = 1;
    while (p_ < text_.size()) {
      const char c = text_[p_++];
      // Brackets inside a quoted text must not count towards the depth. A backslash steps over two
      // characters, so an escaped quote does not end the text.
      if (c == '"') {
        while (p_ < text_.size() && text_[p_] != '"') p_ += text_[p_] == '\\' ? 2 : 1;
        ++p_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        // The cursor already stands after the closing bracket, hence the 1 taken off: "(a, (b))"
        // gives "a, (b)".
        return text_.substr(start, p_ - 1 - start);
      }
    }
    Error("unclosed '('");
    return {};
  }

  // ---- writing ----------------------------------------------------------------

  void Put16(uint32_t v) {
    // Low byte first: 0x8123 is written as 23 81.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(v);
    Put16(v >> 16);
  }
  void Op(uint16_t opcode) { Put16(opcode); }
  // A tag word and then four value bytes, six in all. Distance relies on the value being the last
  // four.
  void Int(int32_t v) {
    Put16(kArgInt);
    Put32(static_cast<uint32_t>(v));
  }
  void Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put16(kArgFloat);
    Put32(bits);
  }
  void Text(const std::string& s) {
    Put16(kArgText);
    Put32(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  void Expr(const std::string& s) {
    // A context without a store still serves scripts whose arguments are numbers, texts or ready
    // code; only an expression to compile fails here.
    if (ctx_.store == nullptr) return Error("no expression context for \"" + s + "\"");
    std::vector<uint8_t> code(kExprCapacity);
    int32_t consumed = 0;
    const int32_t n =
        CompileExpr(ctx_, code.data(), s.c_str(), kExprCapacity, 1, &consumed, options_.names, options_.namesUser);
    if (n < 0) return Error("expression \"" + s + "\" does not compile");
    // The buffer was made at full capacity; only the n bytes the compiler produced are kept.
    code.resize(static_cast<size_t>(n));
    Code(code);
  }
  // Compiled expression code as it stands.
  void Code(const std::vector<uint8_t>& code) {
    Put16(kArgExpr);
    Put32(static_cast<uint32_t>(code.size()));
    out.insert(out.end(), code.begin(), code.end());
  }
  // Expression code written as hex digits, two a byte.
  void HexCode(const std::string& s) {
    std::vector<uint8_t> code;
    for (size_t i = 0; i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) != 0 &&
                       std::isxdigit(static_cast<unsigned char>(s[i + 1])) != 0;
         i += 2)
      code.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    // The loop stops at the first pair that is not hex, so comparing sizes catches a bad digit and
    // an odd length alike: "0a1" yields one byte, and 2 is not 3.
    if (s.empty() || code.size() * 2 != s.size()) return Error("\"" + s + "\" is no expression code");
    Code(code);
  }
  // A distance to fill in later; the statement must end right after it.
  Patch Distance() {
    Int(0);
    // The end of the statement is not known here and stays 0; the caller sets it before Resolve.
    return Patch{out.size() - 4, 0};
  }
  void Resolve(Patch patch, size_t target) {
    // The difference is signed, so a jump back is negative: from a statement ending at 40 to a
    // target at 10 it is -30, stored as 0xFFFFFFE2.
    StoreLe32(out.data() + patch.at,
              static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(patch.next)));
  }

  static bool ParseInt(const std::string& s, int32_t* v) {
    if (s.empty()) return false;
    // Decimal, or hexadecimal after 0x, as the game reads numbers.
    const size_t digits = s[0] == '-' ? 1 : 0;
    // The base is chosen here rather than left to strtoll, which would take a leading zero as
    // octal: "010" is ten.
    const bool hex = s.compare(digits, 2, "0x") == 0 || s.compare(digits, 2, "0X") == 0;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(s.c_str(), &end, hex ? 16 : 10);
    // Values up to UINT32_MAX are let through and wrap to the signed word, so 0xFFFFFFFF gives -1.
    // Text left after the number makes it no integer.
    if (errno != 0 || *end != '\0' || n < INT32_MIN || n > UINT32_MAX) return false;
    *v = static_cast<int32_t>(static_cast<uint32_t>(n));
    return true;
  }
  static bool ParseFloat(std::string s, float* v) {
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.pop_back();
    // A point or an exponent is required, so "1.5f" is a float here but "5f" is not. Hexadecimal
    // is refused because strtof would accept it.
    if (s.find_first_of(".eE") == std::string::npos || s.find("0x") != std::string::npos) return false;
    char* end = nullptr;
    *v = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0';
  }
  static std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  }
  static bool Quoted(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }
  // A quoted text without its quotes: a backslash goes and the character
  // after it stays, except before "n".
  static std::string Unquote(const std::string& s) {
    std::string t;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      // An escaped quote becomes a plain quote, while a backslash before "n" stays, so both
      // characters reach the file. The bound keeps the closing quote from being taken as the
      // escaped character.
      if (s[i] == '\\' && i + 2 < s.size() && s[i + 1] != 'n') ++i;
      t += s[i];
    }
    return t;
  }

  // One argument by the kind the command expects (0: by its form).
  void Arg(char kind, std::string raw) {
    // The order of the tests decides the tag: a prefix wins over quotes, quotes over the command's
    // kind, and the kind over the argument's own form.
    raw = Trim(raw);
    // On a match this also strips the prefix from raw, so the code after it sees the value alone.
    auto prefixed = [&](const char* prefix) {
      if (raw.compare(0, std::strlen(prefix), prefix) != 0) return false;
      raw = Trim(raw.substr(std::strlen(prefix)));
      return true;
    };
    int32_t i = 0;
    float f = 0.0f;
    if (prefixed("int:")) {
      if (!ParseInt(raw, &i)) return Error("\"" + raw + "\" is no integer");
      return Int(i);
    }
    if (prefixed("float:")) {
      char* end = nullptr;
      f = std::strtof(raw.c_str(), &end);
      if (raw.empty() || *end != '\0') return Error("\"" + raw + "\" is no float");
      return Float(f);
    }
    if (prefixed("text:")) return Text(Quoted(raw) ? Unquote(raw) : raw);
    if (prefixed("expr:")) return Expr(raw);
    if (prefixed("code:")) return HexCode(raw);
    if (Quoted(raw)) return Text(Unquote(raw));
    // For these kinds even a plain number is compiled as an expression.
    if (kind == 'I' || kind == 'F' || kind == 'V') return Expr(raw);
    if (kind == 's') return Text(raw);
    if (ParseInt(raw, &i)) return Int(i);
    if (ParseFloat(raw, &f)) return Float(f);
    // An argument left empty between commas becomes the integer 0, so the ones after it keep their
    // places.
    if (raw.empty()) return Int(0);
    Expr(raw);
  }

  // The arguments of a group, split at its top-level commas.
  void Args(const std::string& group, const char* kinds) {
    // Without this check an empty group would give one empty argument instead of none.
    if (Trim(group).empty()) return;
    std::vector<std::string> parts(1);
    int depth = 0;
    for (size_t i = 0; i < group.size(); ++i) {
      const char c = group[i];
      if (c == '"') {
        parts.back() += c;
        // A quoted text is copied whole, so its commas and brackets neither split nor nest. An
        // escaped character is copied with its backslash, which Unquote handles later.
        for (++i; i < group.size() && group[i] != '"'; ++i) {
          parts.back() += group[i];
          if (group[i] == '\\' && i + 1 < group.size()) parts.back() += group[++i];
        }
        if (i < group.size()) parts.back() += '"';
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // Only a comma outside brackets splits: "f(a, b), 3" gives two arguments.
      if (c == ',' && depth == 0) {
        parts.emplace_back();
        continue;
      }
      parts.back() += c;
    }
    const size_t known = kinds != nullptr ? std::strlen(kinds) : 0;
    // Arguments beyond the command's known kinds get kind 0 and are written by their form.
    for (size_t k = 0; k < parts.size() && !Fail(); ++k) Arg(k < known ? kinds[k] : 0, parts[k]);
  }

  // ---- statements -------------------------------------------------------------

  // Statements up to the end of the text, or with inBlock up to the "}"
  // (left unread).
  void Statements(bool inBlock) {
    while (!Fail()) {
      const char c = Peek();
      if (c == '\0') {
        if (inBlock) Error("unclosed '{'");
        return;
      }
      if (c == '}') {
        // In a block the brace is left for the caller, which checks it with Expect.
        if (!inBlock) Error("'}' without a block");
        return;
      }
      Statement();
    }
  }

  // A braced block closed with its CloseBlock statement; where that
  // statement starts.
  size_t Block() {
    if (!Expect('{')) return out.size();
    Statements(true);
    if (!Fail()) Expect('}');
    const size_t close = out.size();
    Op(kEvCloseBlock);
    return close;
  }

  // A flow statement: the opcode, an optional first argument (condition,
  // value or label), then its distance.
  Patch Flow(uint16_t opcode, const std::string* first, char kind = 'i') {
    Op(opcode);
    if (first != nullptr) Arg(kind, *first);
    Patch patch = Distance();
    // Taken after the distance is written, as that is the statement's last argument.
    patch.next = out.size();
    return patch;
  }

  void If() {
    std::string cond = Group();
    // One jump at a time is open: pending is the latest branch's distance, and close is where that
    // branch's block ended.
    Patch pending = Flow(kEvIf, &cond);
    size_t close = Block();
    for (;;) {
      if (Fail() || PeekAtom() != "else") break;
      Atom();
      // Must come before the next Flow writes, so that the target is the opcode of the next
      // branch.
      Resolve(pending, out.size());  // a failed branch goes on at the next one
      if (PeekAtom() == "if") {
        Atom();
        cond = Group();
        pending = Flow(kEvElseIf, &cond);
        close = Block();
        continue;
      }
      pending = Flow(kEvElse, nullptr);
      close = Block();
      break;
    }
    // The last branch has no successor, so its distance leads to its own CloseBlock.
    Resolve(pending, close);
  }

  void While() {
    // Taken before the condition is written, so that the jump back tests it again. For "while (1)
    // {}" the If takes bytes 0 to 14 and the jump 14 to 22: the way back is -22 and the exit
    // distance 22 - 14 = 8.
    const size_t start = out.size();
    const std::string cond = Group();
    const Patch exit = Flow(kEvIf, &cond);
    // Each loop or switch opens its own list, so a break binds to the innermost one; the list is
    // popped once its breaks are resolved.
    breaks_.emplace_back();
    if (Expect('{')) Statements(true);
    if (!Fail()) Expect('}');
    Op(kEvRelativeJump);
    Patch back = Distance();
    back.next = out.size();
    Resolve(back, start);
    const size_t close = out.size();
    Op(kEvCloseBlock);
    Resolve(exit, close);
    for (const Patch& patch : breaks_.back()) Resolve(patch, close);
    breaks_.pop_back();
  }

  // In "switch (2) { case 1: break case 2: }" the Switch ends at 8, the first case at 22, the
  // break at 30 and the second case at 44, where CloseBlock starts. The first case gets 30 - 22 =
  // 8, the break 44 - 30 = 14 and the second case 0.
  void Switch() {
    const std::string value = Group();
    Op(kEvSwitch);
    Arg('i', value);
    if (!Expect('{')) return;
    breaks_.emplace_back();
    Patch label;  // the last case's jump to the next label, while `haveLabel`
    bool haveLabel = false;
    bool sawDefault = false;
    bool first = true;
    while (!Fail()) {
      const char c = Peek();
      if (c == '}' || c == '\0') break;
      const std::string atom = PeekAtom();
      if (atom == "case" || atom == "default") {
        Atom();
        // Also refuses a second "default".
        if (sawDefault) return Error("\"default\" must be the switch's last label");
        if (haveLabel) Resolve(label, out.size());
        haveLabel = false;
        if (atom == "case") {
          const std::string number = Atom();
          int32_t v = 0;
          if (!ParseInt(number, &v)) return Error("case label \"" + number + "\" is no integer");
          label = Flow(kEvCase, &number);
          haveLabel = true;
        } else {
          sawDefault = true;
          Op(kEvDefault);
          Int(0);  // entered also when a case falls into it
        }
        if (!Expect(':')) return;
      } else {
        // A statement before any label would belong to no case.
        if (first) return Error("a switch's block starts with a label");
        Statement();
      }
      first = false;
    }
    // The loop also ends at the end of the text, and this reports the missing brace then.
    if (!Expect('}')) return;
    const size_t close = out.size();
    Op(kEvCloseBlock);
    // Only a final "case" still has an open jump; a "default" writes none.
    if (haveLabel) Resolve(label, close);
    for (const Patch& patch : breaks_.back()) Resolve(patch, close);
    breaks_.pop_back();
  }

  void Statement() {
    const std::string word = Atom();
    if (word.empty()) return Error(std::string("unexpected '") + Peek() + "'");
    if (word == "if") return If();
    if (word == "while") return While();
    if (word == "switch") return Switch();
    if (word == "else" || word == "case" || word == "default")
      return Error("\"" + word + "\" without its if or switch");
    if (word == "break") {
      if (breaks_.empty()) return Error("\"break\" outside a loop or switch");
      Op(kEvBreak);
      Patch patch = Distance();
      patch.next = out.size();
      breaks_.back().push_back(patch);
      return;
    }
    uint16_t opcode = 0;
    // A raw opcode bypasses the word table, so its arguments have no kinds and are written by
    // their form.
    if (word[0] == '@') {
      int32_t raw = 0;
      if (!ParseInt(word.substr(1), &raw) || raw < 0 || raw > 0xFFFF) return Error("bad raw opcode " + word);
      opcode = static_cast<uint16_t>(raw);
    } else {
      opcode = FindEventCommand(word.c_str());
      // A word found in the table is still refused when it has no argument kinds.
      if (opcode == 0 || EventArgKinds(opcode) == nullptr) return Error("unknown command \"" + word + "\"");
    }
    const std::string group = Group();
    if (Fail()) return;
    // Without a brace after it, ExecuteCmd is written as an ordinary command.
    if (opcode == kEvExecuteCmd && Peek() == '{') return EmbeddedBlock(group);
    Op(opcode);
    Args(group, word[0] == '@' ? nullptr : EventArgKinds(opcode));
  }

  // ExecuteCmd(id) { ... }: the statement, the byte count, then the block's
  // statements closed with EndOfBlock.
  void EmbeddedBlock(const std::string& id) {
    Op(kEvExecuteCmd);
    Arg('i', id);
    // Distance serves only to reserve the word here; it receives a byte count, not a jump.
    Patch count = Distance();
    ++p_;  // the "{"
    // A separate assembler gives the block its own buffer, whose size is the count, and its own
    // break lists, so a break inside cannot leave an outer loop. It shares the text, so the cursor
    // is handed over and back and error offsets stay right.
    Assembler inner(ctx_, options_, text_);
    inner.p_ = p_;
    inner.Statements(true);
    p_ = inner.p_;
    if (!inner.error.empty()) {
      error = inner.error;
      return;
    }
    if (!Expect('}')) return;
    // The closing statement is part of the count: an empty block counts 2 bytes.
    inner.Op(kEvEndOfBlock);
    StoreLe32(out.data() + count.at, static_cast<uint32_t>(inner.out.size()));
    // The block's jumps are relative, so they stay right after the move.
    out.insert(out.end(), inner.out.begin(), inner.out.end());
  }

  const ScriptContext& ctx_;
  const ScriptAsmOptions& options_;
  const std::string& text_;
  size_t p_ = 0;
  std::vector<std::vector<Patch>> breaks_;  // the breaks of each open loop or switch
};

}  // namespace

std::vector<uint8_t> AssembleStatements(const ScriptContext& expressions, const std::string& text, std::string* error,
                                        const ScriptAsmOptions& options) {
  Assembler assembler(expressions, options, text);
  if (!assembler.Function()) {
    if (error != nullptr) *error = assembler.error;
    return {};
  }
  // Cleared on success, since AssembleScript tells failure by a text that is not empty.
  if (error != nullptr) error->clear();
  return assembler.out;
}

AssembledScript AssembleScript(const ScriptContext& expressions, const std::vector<AsmFunction>& functions,
                               const ScriptAsmOptions& options) {
  AssembledScript result;
  std::vector<std::vector<uint8_t>> bodies;
  for (size_t i = 0; i < functions.size(); ++i) {
    const auto raw = options.bodies.find(i);
    // A supplied body replaces the assembled one, and the function's text is then not read at all.
    if (raw != options.bodies.end()) {
      bodies.push_back(raw->second);
      continue;
    }
    std::string error;
    bodies.push_back(AssembleStatements(expressions, functions[i].text, &error, options));
    // The first function that fails ends the work, with its name before the reason and no file
    // bytes.
    if (!error.empty()) {
      result.error = functions[i].name + ": " + error;
      return result;
    }
  }

  // Version 0x01000000 has top byte 1 and gets the 16-byte header with the count at 12; from
  // 0x02000000 on it is 24 bytes with the count at 20.
  const bool shortHeader = (options.version >> 24) < 2;
  const uint32_t header = shortHeader ? 16 : 24;
  const auto count = static_cast<uint32_t>(functions.size());
  std::vector<uint8_t>& out = result.bytes;
  // The zero fill also pads short names and leaves the long header's words between version and
  // count at 0.
  out.assign(header + 40 * count, 0);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  if (options.magic) {
    std::memset(out.data(), 0, sizeof kMagic);
    std::memcpy(out.data(), options.magic->data(), std::min(options.magic->size(), sizeof kMagic));
  }
  StoreLe32(out.data() + 8, options.version);
  StoreLe32(out.data() + (shortHeader ? 12 : 20), options.count.value_or(count));
  // Offsets count from the file's start: two functions under a short header put the first body at
  // 16 + 80 = 96.
  uint32_t offset = header + 40 * count;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* entry = out.data() + header + 40 * i;
    // A name of 32 bytes or more fills the field and leaves no terminator.
    std::memcpy(entry, functions[i].name.data(), std::min<size_t>(functions[i].name.size(), 32));
    const auto length = static_cast<uint32_t>(bodies[i].size());
    // The result records the real offsets and lengths even where a hook writes other values into
    // the entry.
    result.offsets.push_back(offset);
    result.lengths.push_back(length);
    const auto hookedLength = options.lengths.find(i);
    const auto hookedOffset = options.offsets.find(i);
    StoreLe32(entry + 32, hookedLength != options.lengths.end() ? hookedLength->second : length);
    StoreLe32(entry + 36, hookedOffset != options.offsets.end() ? hookedOffset->second : offset);
    offset += length;
  }
  // Must follow the order of the entries, as their offsets were summed that way.
  for (const std::vector<uint8_t>& body : bodies) out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), options.tail.begin(), options.tail.end());
  // Only ever shortens the file; the recorded offsets and lengths still describe the whole one.
  if (options.truncate && *options.truncate < out.size()) out.resize(*options.truncate);
  return result;
}
