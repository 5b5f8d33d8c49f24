// The action-script compiler: script text to the compiled statement form
// that the executor walks. Constants are folded once, in the context of the
// definition file; arguments that read run-time variables stay compiled
// expressions.
#include <cstring>

#include "chardef/action_commands.h"
#include "chardef/definition_text.h"
#include "chardef/object_set.h"
#include "core/table/number.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "script/expr/expr_compile.h"

namespace {

// Statement words whose first letter is one of these name commands; any
// other word is a keyword, a closing word or skipped.
constexpr char kCommandLetters[] = "ABCDEFIJLNPRSWZ";
constexpr int32_t kMaxOpenBlocks = 60;
constexpr int32_t kConditionCodeBytes = 1024;
constexpr int32_t kArgCodeBytes = 512;
constexpr uint32_t kEndWordBytes = 2;
constexpr uint32_t kBlockFieldBytes = 4;
constexpr uint32_t kMaxNameBytes = 256;

const char* const kRuntimeForms[] = {"CHRWORK[", "FLAG[", "WORK[", "ITEMWORK[", "ALLITEMWORK[", "ACTIONFLAG["};

// Little-endian writes that never pass the limit; a write that would fails
// whole and marks the output.
class Output {
public:
  Output(uint8_t* out, uint32_t limit) : out_(out), limit_(limit) {}

  bool Bytes(const void* data, size_t n) {
    if (failed_ || n > limit_ - pos_) {
      failed_ = true;
      return false;
    }
    std::memcpy(out_ + pos_, data, n);
    pos_ += static_cast<uint32_t>(n);
    return true;
  }
  bool U8(uint8_t v) { return Bytes(&v, 1); }
  bool U16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return Bytes(b, 2);
  }
  bool U32(uint32_t v) {
    uint8_t b[4];
    Le32(b, v);
    return Bytes(b, 4);
  }
  bool F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  // Fills a field written before.
  void Patch(uint32_t at, uint32_t v) { Le32(out_ + at, v); }

  uint32_t Pos() const { return pos_; }
  bool Failed() const { return failed_; }
  void Rewind(uint32_t pos) {
    pos_ = pos;
    failed_ = false;
  }
  // The end word goes into the room kept beyond the limit.
  void End() {
    out_[pos_] = static_cast<uint8_t>(kActEnd);
    out_[pos_ + 1] = static_cast<uint8_t>(kActEnd >> 8);
    pos_ += kEndWordBytes;
  }

private:
  static void Le32(uint8_t* b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(v >> (8 * k));
  }

  uint8_t* out_;
  uint32_t limit_;
  uint32_t pos_ = 0;
  bool failed_ = false;
};

int32_t ResolveForCompiler(const char* name, ScriptValue* out, void* user, uint32_t length) {
  return ResolveDefineName(name, length, static_cast<CMotionScr*>(user), out);
}

// The expression compiled within `capacity` bytes into code; 0 bytes when
// it does not compile there (an empty expression evaluates to 0).
int32_t CompileInto(uint8_t* code, int32_t capacity, const char* text, CMotionScr* file, CGame* game) {
  if (game == nullptr || text == nullptr) return 0;
  const int32_t n = CompileExpr(game->exprContext, code, text, capacity, 1, nullptr, &ResolveForCompiler, file);
  return n > 0 && n <= capacity ? n : 0;
}

void WriteExprArg(Output& o, const char* text, CMotionScr* file, CGame* game) {
  uint8_t code[kArgCodeBytes];
  const int32_t n = CompileInto(code, sizeof code, text, file, game);
  o.U16(kActArgExpr) && o.U32(static_cast<uint32_t>(n)) && o.Bytes(code, static_cast<size_t>(n));
}

class AnimeCompiler {
public:
  AnimeCompiler(ObjectSetTable& table, CMotionScr* file, int32_t set, uint8_t* out, uint32_t capacity,
                const char* text, uint32_t length)
      : store_(table.store),
        file_(file),
        game_(table.owner),
        set_(set),
        evalStore_(file != nullptr && file->store != nullptr ? file->store : table.store),
        evalId_(file != nullptr ? file->state : kMotionScrBinary),
        o_(out, capacity - kEndWordBytes),
        text_(text),
        end_(text + length) {}

  int32_t Run() {
    MtdTokenPair t;
    for (const char* p = text_; store_ != nullptr && ReadMtdTokenPair(*store_, set_, p, end_, &t);) {
      const uint32_t pos = o_.Pos();
      const int32_t depth = depth_;
      const int64_t pending = pending_;
      p = Statement(t);
      if (o_.Failed()) {
        // The statement that did not fit goes whole.
        o_.Rewind(pos);
        depth_ = depth;
        pending_ = pending;
        break;
      }
      if (p == nullptr) break;
    }
    return Finish();
  }

private:
  // Where reading goes on after the statement; null ends the script.
  const char* Statement(const MtdTokenPair& t) {
    const char c = t.word[0];
    if (c != '\0' && std::strchr(kCommandLetters, c) != nullptr) {
      // A misspelt command writes nothing.
      if (const ActionCommand* command = FindCompiledCommand(t.word)) Command(*command, t.arg);
      return t.next;
    }
    if (std::strcmp(t.word, "if") == 0) return Conditional(kActIf, t);
    if (std::strcmp(t.word, "else if") == 0) return Conditional(kActElseIf, t);
    if (std::strcmp(t.word, "else") == 0) {
      if (!OpenBlock(kActElse)) return nullptr;
      return AfterBrace(t.wordStart);
    }
    if (std::strcmp(t.word, "switch") == 0) return Conditional(kActSwitch, t);
    if (std::strcmp(t.word, "case") == 0) return Case(t);
    if (std::strcmp(t.word, "default") == 0) {
      FillPending();
      Label(kActDefault);
      return t.next;
    }
    if (std::strcmp(t.word, "break") == 0) {
      o_.U16(kActBreak);
      return SkipMtdToken(*store_, set_, t.wordStart, end_);
    }
    if (store_->MatchPuncWord(set_, t.word, nullptr) > 0) return Close(t);
    return t.next;
  }

  void Command(const ActionCommand& command, const char* group) {
    o_.U16(command.opcode);
    const int32_t count = static_cast<int32_t>(std::strlen(command.args));
    if (count == 0) return;
    char values[kMaxActionArgs][kMtdValueBytes];
    SplitMtdValues(*store_, set_, group, values, count);
    for (int32_t i = 0; i < count; ++i) {
      const char* value = values[i];
      const char kind = command.args[i];
      if (kind == 'T') {
        const uint32_t n = static_cast<uint32_t>(std::strlen(value));
        o_.U16(kActArgText) && o_.U32(n) && o_.Bytes(value, n) && o_.U8(0);
      } else if (HasRuntimeVariable(value) != 0) {
        WriteExprArg(o_, value, file_, game_);
      } else if (kind == 'I') {
        StrToIntError = 0;
        const int32_t v = evalStore_->EvalDefineInt(evalId_, value, nullptr);
        if (StrToIntError == 0)
          o_.U16(kActArgInt) && o_.U32(static_cast<uint32_t>(v));
        else
          WriteExprArg(o_, value, file_, game_);
      } else {
        StrToIntError = 0;
        const float v = evalStore_->EvalDefineFloat(evalId_, value, nullptr);
        if (StrToIntError == 0)
          o_.U16(kActArgFloat) && o_.F32(v);
        else
          WriteExprArg(o_, value, file_, game_);
      }
    }
  }

  // u16 0xFFFA, u32 L = n + 5, u16 n, n bytes of code, a zero byte, u16 0xFFFB.
  void Condition(const char* text) {
    uint8_t code[kConditionCodeBytes];
    const int32_t n = CompileInto(code, sizeof code, text, file_, game_);
    o_.U16(kActConditionOpen) && o_.U32(static_cast<uint32_t>(n) + 5) && o_.U16(static_cast<uint16_t>(n)) &&
        o_.Bytes(code, static_cast<size_t>(n)) && o_.U8(0) && o_.U16(kActConditionClose);
  }

  // The word, the condition, the block opening; reading goes on after the
  // next "{".
  const char* Conditional(uint16_t word, const MtdTokenPair& t) {
    if (depth_ == kMaxOpenBlocks) return nullptr;
    o_.U16(word);
    Condition(t.arg);
    if (!OpenBlock(0)) return nullptr;
    return AfterBrace(t.next);
  }

  // Writes the word (none for 0) and the block opening, and pushes its B
  // field. False when the stack is full.
  bool OpenBlock(uint16_t word) {
    if (depth_ == kMaxOpenBlocks) return false;
    if (word != 0) o_.U16(word);
    o_.U16(kActBlockOpen);
    const uint32_t field = o_.Pos();
    if (!o_.U32(0)) return true;
    blocks_[depth_++] = field;
    return true;
  }

  const char* AfterBrace(const char* from) {
    const char* brace = store_->FindTokenInText(set_, from, "{", static_cast<uint32_t>(end_ - from), 1);
    return brace != nullptr ? brace + 1 : nullptr;
  }

  const char* Case(const MtdTokenPair& t) {
    char value[kMtdTokenBytes];
    std::memcpy(value, t.arg, sizeof value);
    char* colon = std::strchr(value, ':');
    if (colon != nullptr) *colon = '\0';
    FillPending();
    o_.U16(kActCase);
    Condition(value);
    Label(0);
    if (colon != nullptr) return t.next;
    const char* found = store_->FindTokenInText(set_, t.wordStart, ":", static_cast<uint32_t>(end_ - t.wordStart), 1);
    return found != nullptr ? found + 1 : t.next;
  }

  // Writes the word (none for 0) and an N placeholder, which becomes the
  // pending position.
  void Label(uint16_t word) {
    if (word != 0) o_.U16(word);
    const uint32_t field = o_.Pos();
    if (o_.U32(0)) pending_ = field;
  }

  void FillPending() {
    if (pending_ < 0) return;
    const auto at = static_cast<uint32_t>(pending_);
    o_.Patch(at, o_.Pos() - at);
    pending_ = -1;
  }

  // A closing word ends the innermost block; with none open it is passed
  // over. Reading goes on right after the word.
  const char* Close(const MtdTokenPair& t) {
    const char* next = SkipMtdToken(*store_, set_, t.wordStart, end_);
    if (depth_ == 0) return next;
    FillPending();
    if (!o_.U16(kActBlockClose)) return next;
    const uint32_t field = blocks_[--depth_];
    o_.Patch(field, o_.Pos() - (field + kBlockFieldBytes));
    return next;
  }

  // A pending label leads to the end word, and so does every block left
  // open (a missing "{" or closing, or a script cut short).
  int32_t Finish() {
    FillPending();
    while (depth_ > 0) {
      const uint32_t field = blocks_[--depth_];
      o_.Patch(field, o_.Pos() - (field + kBlockFieldBytes));
    }
    o_.End();
    return static_cast<int32_t>(o_.Pos());
  }

  ScriptBase* store_;
  CMotionScr* file_;
  CGame* game_;
  int32_t set_;
  ScriptBase* evalStore_;
  int32_t evalId_;
  Output o_;
  const char* text_;
  const char* end_;
  uint32_t blocks_[kMaxOpenBlocks] = {};
  int32_t depth_ = 0;
  int64_t pending_ = -1;
};

}  // namespace

int32_t HasRuntimeVariable(const char* text) {
  if (text == nullptr) return 0;
  for (const char* form : kRuntimeForms)
    if (std::strstr(text, form) != nullptr) return 1;
  return 0;
}

int32_t EmitExprArg(uint8_t* out, uint32_t capacity, const char* text, CMotionScr* file, CGame* game) {
  if (out == nullptr) return 0;
  Output o(out, capacity);
  WriteExprArg(o, text, file, game);
  return o.Failed() ? 0 : static_cast<int32_t>(o.Pos());
}

int32_t ResolveDefineName(const char* name, uint32_t length, CMotionScr* file, ScriptValue* out) {
  if (name == nullptr || out == nullptr || file == nullptr || file->store == nullptr || length >= kMaxNameBytes)
    return 0;
  char text[kMaxNameBytes];
  std::memcpy(text, name, length);
  text[length] = '\0';
  StrToIntError = 0;
  const int32_t i = file->store->EvalDefineInt(file->state, text, nullptr);
  const bool intFailed = StrToIntError != 0;
  StrToIntError = 0;
  const float f = file->store->EvalDefineFloat(file->state, text, nullptr);
  const bool floatFailed = StrToIntError != 0;
  if (intFailed && floatFailed) return 0;
  if (!intFailed && (floatFailed || NearInt(i, f, 0.0001f)))
    out->SetInt(i);
  else
    out->SetFloat(f);
  return 1;
}

int32_t ObjectSetTable::CompileAnimeScript(CMotionScr* file, int32_t puncSet, uint8_t* out, uint32_t capacity,
                                           const char* text, uint32_t textLength) {
  if (out == nullptr || capacity < kEndWordBytes) return 0;
  // Without a store there is nothing to read the text with.
  if (text == nullptr || store == nullptr) textLength = 0;
  return AnimeCompiler(*this, file, puncSet, out, capacity, text, textLength).Run();
}
