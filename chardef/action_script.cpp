// The action-script statement readers and the character queries that
// action-script expressions ask: the compiled reader that the executor
// uses, the text reader over the same command words, the names an
// expression resolves through the character's kind, and IsKey, IsMoving
// and IsWalking.
#include "chardef/action_script.h"

#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "chardef/action_installers.h"
#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "platform/crt.h"
#include "script/expr/expr_eval.h"
#include "script/expr/script_base.h"

namespace {

// Low byte first, read bytewise so the position needs no alignment: the bytes 22 C0 give 0xC022.
// The caller checks that two bytes are left.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadU32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24 as
  // an int would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The end of the layer's script, or null when its position lies outside it.
const uint8_t* ScriptEnd(const AnimLayer& l) {
  if (l.scriptBase == nullptr || l.scriptPos == nullptr) return nullptr;
  const uint8_t* end = l.scriptBase + l.scriptSize;
  // A position equal to the end is valid: it is a script that has been read through.
  if (l.scriptPos < l.scriptBase || l.scriptPos > end) return nullptr;
  return end;
}

// One comparison is enough as long as kActArgExpr is the lowest marker value. A smaller word
// begins the next statement and so ends an argument list.
bool IsMarker(uint16_t w) { return w >= kActArgExpr; }

// Width of one token in the local buffers. The tokenizer is given the same width, so the second
// token starts exactly at the second row.
constexpr int32_t kTextTokenSlot = 512;

}  // namespace

// Only looks at the word and leaves the position alone. A missing layer also answers as a script's
// end.
uint16_t CCharMgr::GetStatementCode(AnimLayer* layer) {
  const uint8_t* end = layer != nullptr ? ScriptEnd(*layer) : nullptr;
  // A position with no whole word left is the script's end.
  if (end == nullptr || end - layer->scriptPos < 2) return kActEnd;
  return ReadU16(layer->scriptPos);
}

// Decodes the statement at the layer's position without moving the layer: the end goes out through
// next and the opcode is returned. The args array needs kActionArgs records, and records the
// statement does not fill keep what the caller put there.
int32_t CCharMgr::EvalActionArgs(AnimLayer* layer, const uint8_t** next, ScriptArg* args) {
  const uint8_t* end = ScriptEnd(*layer);
  if (end == nullptr || end - layer->scriptPos < 2) {
    // Nothing after the script is read: the layer stays where it is.
    *next = layer->scriptPos;
    return kActEnd;
  }
  const uint16_t w = ReadU16(layer->scriptPos);
  const uint8_t* p = layer->scriptPos + 2;
  if (w == kActEnd) {
    *next = layer->scriptPos;
    return kActEnd;
  }
  // A word that is no opcode is stepped over by its two bytes alone, and 0 tells the caller that
  // there is nothing to run.
  if (w == 0 || w < kActionOpcodeFirst || w > 0xFFF7) {
    *next = p;
    return 0;
  }
  for (int32_t i = 0; i < kActionArgs && end - p >= 2 && IsMarker(ReadU16(p)); ++i) {
    const uint16_t marker = ReadU16(p);
    const size_t left = static_cast<size_t>(end - p) - 2;
    ScriptArg& a = args[i];
    const uint8_t* q = p + 2;
    if (marker == kActArgInt || marker == kActArgFloat) {
      // A number cut off by the script's end stops the decoding. The opcode is still returned with
      // the arguments read so far, and the next read finds the end.
      if (left < 4) {
        p = end;
        break;
      }
      const uint32_t bits = ReadU32(q);
      if (marker == kActArgInt) {
        a.value.SetInt(static_cast<int32_t>(bits));
      } else {
        float f;
        // The word holds the float's bit pattern, not a number to convert: 0x3F800000 becomes 1.0.
        std::memcpy(&f, &bits, sizeof f);
        a.value.SetFloat(f);
      }
      p = q + 4;
      continue;
    }
    // Text and expression: a u32 length, checked against what is left.
    if (left < 4 || ReadU32(q) > left - 4 || (marker == kActArgText && ReadU32(q) == left - 4)) {
      p = end;
      break;
    }
    // The length now fits. A text also needs room for its closing zero byte: with 6 bytes left
    // after the length, an expression may take all 6 but a text at most 5.
    const uint32_t n = ReadU32(q);
    q += 4;
    if (marker == kActArgText) {
      // Longer texts are cut to what the record holds.
      const uint32_t kept = n < kScriptArgTextBytes - 1 ? n : kScriptArgTextBytes - 1;
      std::memcpy(a.text, q, kept);
      a.text[kept] = '\0';
      // Steps over the full stored length and the zero byte, even if the text was cut, or the next
      // marker would be read from the middle of it.
      p = q + n + 1;
    } else {
      EvalExpr(&a.value, q, this, &CCharMgr::ResolveScriptName, this, static_cast<int32_t>(n));
      p = q + n;
    }
  }
  *next = p;
  return w;
}

// Looks a name up as an animation set, then a motion set, then a definition of the character's
// file; the first hit wins. Only a missing character or a negative object set index returns 0.
// With no definition to ask, the answer is the integer 0.
int32_t CCharMgr::ResolveScriptName(const char* name, ScriptValue* out, void* character, uint32_t length) {
  auto* c = static_cast<CCharMgr*>(character);
  if (c == nullptr || c->motion.objectSetIndex < 0) return 0;
  char text[256];
  // The name is bounded by its length, not by a zero byte. Quotes come off both ends: "AB" with
  // its quotes has length 4, then 3, then 2. The second length test covers a lone quote.
  if (length > 0 && name[0] == '"') {
    ++name;
    --length;
    if (length > 0 && name[length - 1] == '"') --length;
  }
  const uint32_t n = length < sizeof text - 1 ? length : static_cast<uint32_t>(sizeof text - 1);
  std::memcpy(text, name, n);
  text[n] = '\0';
  ObjectSetTable* sets = c->objectSetTable;
  if (sets != nullptr) {
    if (const int32_t anim = sets->FindAnimeSet(c->motion.objectSetIndex, text); anim != -1) {
      out->SetInt(anim);
      return 1;
    }
    if (const int32_t mot = sets->FindMotionSet(c->motion.objectSetIndex, text); mot != -1) {
      out->SetInt(mot);
      return 1;
    }
  }
  int32_t i = 0;
  float f = 0.0f;
  const int32_t file = c->motion.charSetIndex;
  if (sets != nullptr && sets->files != nullptr && sets->files->items != nullptr && file >= 0 &&
      static_cast<uint32_t>(file) < sets->files->count) {
    const auto* definition = static_cast<const CMotionScr*>(sets->files->items[file]);
    if (definition->store != nullptr) {
      i = definition->store->EvalDefineInt(definition->state, text, c);
      f = definition->store->EvalDefineFloat(definition->state, text, c);
    }
  }
  // The definition was evaluated both ways because its type is not known here. Answers of 3 and
  // 3.0 agree and give an integer; 1 and 1.5 differ, so the float is kept.
  if (std::fabs(f - static_cast<float>(i)) < 0.0001f)
    out->SetInt(i);
  else
    out->SetFloat(f);
  return 1;
}

int32_t CCharMgr::ReadActionStatement(int32_t puncSet, AnimLayer* layer, const uint8_t** next, char* tokens,
                                      int32_t tokenSize) {
  ScriptBase* store = objectSetTable != nullptr && objectSetTable->store != nullptr ? objectSetTable->store
                                                                                     : scriptContext;
  const uint8_t* end = ScriptEnd(*layer);
  // These early exits, and the one for an empty first word, leave next unwritten, so the caller
  // must not rely on it after a 0 from them.
  if (store == nullptr || end == nullptr || end == layer->scriptPos || tokens == nullptr || tokenSize <= 0) return 0;
  const char* text = reinterpret_cast<const char*>(layer->scriptPos);
  const auto length = static_cast<uint32_t>(end - layer->scriptPos);
  char slots[2][kTextTokenSlot] = {};
  const char* after = store->TokenizeToBuffer(puncSet, text, length, kStripPlain, slots[0], kTextTokenSlot, 2, nullptr);
  if (slots[0][0] == '\0') return 0;
  if (after == nullptr) after = reinterpret_cast<const char*>(end);
  const size_t slot = static_cast<size_t>(tokenSize);
  // Writes one token into the caller's array, cut to the slot and always terminated. The index is
  // not checked: the caller provides a slot for each token the command can have.
  auto put = [&](int32_t index, const char* s, size_t n) {
    const size_t kept = n < slot - 1 ? n : slot - 1;
    std::memcpy(tokens + static_cast<size_t>(index) * slot, s, kept);
    tokens[static_cast<size_t>(index) * slot + kept] = '\0';
  };
  const char* word = slots[0];
  const char* argText = slots[1];

  const ActionCommand* found = nullptr;
  for (const ActionCommand& c : kActionCommands) {
    if (c.word == nullptr || (c.form != ActionForm::kCommand && c.form != ActionForm::kTextOnly)) continue;
    if (std::strcmp(c.word, word) == 0) {
      found = &c;
      break;
    }
  }
  if (found != nullptr) {
    // Split the bracketed list at its top-level commas.
    int32_t count = 0;
    const char* s = argText;
    while (*s != '\0' && count < found->tokens) {
      while (*s == ' ' || *s == '\t') ++s;
      const char* start = s;
      // Commas inside brackets or quotes do not split. F(a,b), "x,y", 3 gives three tokens, with
      // the quotes kept on the second. A stray closing bracket takes the depth below zero, where
      // commas still split.
      int32_t depth = 0;
      bool quoted = false;
      for (; *s != '\0'; ++s) {
        if (*s == '"') quoted = !quoted;
        if (quoted) continue;
        if (*s == '(' || *s == '[') ++depth;
        if (*s == ')' || *s == ']') --depth;
        if (*s == ',' && depth <= 0) break;
      }
      const char* stop = s;
      while (stop > start && (stop[-1] == ' ' || stop[-1] == '\t')) --stop;
      put(count++, start, static_cast<size_t>(stop - start));
      if (*s == ',') ++s;
    }
    *next = reinterpret_cast<const uint8_t*>(after);
    return found->opcode;
  }
  if (std::strcmp(word, "if") == 0 || std::strcmp(word, "switch") == 0) {
    put(0, argText, std::strlen(argText));
    *next = reinterpret_cast<const uint8_t*>(after);
    return word[0] == 'i' ? kActIf : kActSwitch;
  }
  if (std::strcmp(word, "else") == 0) {
    if (std::strcmp(argText, "if") == 0) {
      // "else if" and its condition: a third token.
      char rest[3][kTextTokenSlot] = {};
      const char* past = store->TokenizeToBuffer(puncSet, text, length, kStripPlain, rest[0], kTextTokenSlot, 3, nullptr);
      put(0, rest[2], std::strlen(rest[2]));
      *next = reinterpret_cast<const uint8_t*>(past != nullptr ? past : reinterpret_cast<const char*>(end));
      return kActElseIf;
    }
    // The first read also took the word after "else", which belongs to the following statement.
    // Reading a single token again puts next directly behind "else"; "break" below does the same.
    const char* past = store->TokenizeToBuffer(puncSet, text, length, kStripPlain, slots[0], kTextTokenSlot, 1, nullptr);
    *next = reinterpret_cast<const uint8_t*>(past != nullptr ? past : reinterpret_cast<const char*>(end));
    return kActElse;
  }
  if (std::strcmp(word, "break") == 0) {
    const char* past = store->TokenizeToBuffer(puncSet, text, length, kStripPlain, slots[0], kTextTokenSlot, 1, nullptr);
    *next = reinterpret_cast<const uint8_t*>(past != nullptr ? past : reinterpret_cast<const char*>(end));
    return kActBreak;
  }
  int32_t pair = -1;
  if (store->MatchPuncWord(puncSet, word, &pair) > 0) {
    // Only the closing word is taken; what followed it is read next.
    const size_t back = std::strlen(argText);
    const char* at = after - back;
    *next = reinterpret_cast<const uint8_t*>(at > text ? at : text + std::strlen(word));
    return kActBlockClose;
  }
  *next = reinterpret_cast<const uint8_t*>(after);
  // An unknown word is skipped together with the token read after it.
  return 0;
}

int32_t CCharMgr::IsKey(int32_t layer) {
  const CGame* game = GetGame();
  const GameMain* scene = GetGameMain();
  AnimLayer& l = layers[layer == 1 ? 1 : 0];
  if (game != nullptr && this == game->ControlledCharacter && (scene == nullptr || scene->autoPlay == 0)) {
    // The query has a side effect: a pending attack input on a player's own character is also
    // reported to OnAttackInput, each time a script asks.
    if (l.attackInput != 0 && kind == 1)
      if (auto* player = dynamic_cast<CPlayer*>(this); player != nullptr) player->OnAttackInput();
    return l.attackInput;
  }
  if (motion.target == nullptr) return 0;
  const int32_t threshold = (motion.stateBits & 0x80000) != 0 ? 325 : 650;
  // Characters not driven by input roll for the key instead: 65 percent, or 32.5 percent with the
  // state bit set. A roll of 400 is a press in the first case and none in the second.
  return crt::rand() % 1000 < threshold ? 1 : 0;
}

int32_t CCharMgr::IsMoving() {
  if (IsControlledChar(this)) {
    const float x = static_cast<float>(GetMoveAxisX(0)) / 127.0f;
    const float y = static_cast<float>(GetMoveAxisY(0)) / 127.0f;
    // Any deflection counts, as there is no dead zone here. Other characters need both a direction
    // and a speed above 0.1.
    return std::fabs(x) > 0.0f || std::fabs(y) > 0.0f ? 1 : 0;
  }
  const Vec4& v = motion.moveVector;
  return (std::fabs(v.x) > 0.1f || std::fabs(v.y) > 0.1f) && motion.currentSpeed > 0.1f ? 1 : 0;
}

int32_t CCharMgr::IsWalking() {
  // Standing still also answers 1, so a script that must tell standing from walking has to ask
  // IsMoving too.
  if (IsMoving() == 0) return 1;
  if (IsControlledChar(this)) {
    const float x = static_cast<float>(GetMoveAxisX(0)) / 127.0f;
    const float y = static_cast<float>(GetMoveAxisY(0)) / -127.0f;
    // The squared length is compared, so the limit is a deflection of about 0.71. An axis at 80
    // gives 0.40 and walks; at 100 it gives 0.62 and does not.
    return x * x + y * y < 0.5f ? 1 : 0;
  }
  return motion.currentSpeed < motion.maxSpeed * 0.5f ? 1 : 0;
}
