// The script text store: every text file the game reads token by token at
// run time, compacted once at load, addressed by a numeric id, shared by
// reference count, read by line or by token with its punctuation set. Texts
// may include definition files whose "#define" and "enum" entries give names
// to numbers.
#pragma once

#include <cstdint>

#include "core/file/paths.h"
#include "script/expr/punc_set.h"

class CCharMgr;
struct DefinitionList;

constexpr int32_t kScriptTextSlots = 128;
constexpr int32_t kRecentIdCount = 20;
constexpr int32_t kLineCacheSize = 16;
// The file name a text is known by (the file layer's key); a text whose
// name does not fit has an empty key and is never shared.
constexpr uint32_t kScriptKeySize = kFileKeyChars;

// Tokenizer switches.
enum TokenFlag : uint32_t {
  kStripPlain = 1,      // plain bracket pairs are delivered without their open and close texts
  kEmitLineEnds = 2,    // a CR LF is delivered as the token "\r\n"
  kStopAtLineEnd = 4,   // a delivered "\r\n" ends the reading
  kNestBrackets = 8,    // open texts inside a bracket token nest
  kKeepEscapes = 16,    // backslashes stay in bracket tokens
};

struct ScriptText {
  char* text;  // zero-terminated; null marks a free slot
  uint32_t size;  // text length plus 1
  int32_t id;
  int32_t set;
  int32_t refCount;
  int32_t cachedLines[kLineCacheSize];  // 0: empty
  const char* cachedPos[kLineCacheSize];
  uint32_t nextCache;
  DefinitionList* definitions;
  char key[kScriptKeySize];  // lower-cased file name; empty for registered texts
  bool owned;  // the store frees the text
};

struct RecentId {
  int32_t id;
  int32_t slot;
};

class ScriptBase {
public:
  ScriptText slots[kScriptTextSlots];
  PuncSetTable sets;
  RecentId recent[kRecentIdCount];
  uint32_t nextRecent;
  int32_t nextId;
  int32_t includeDepth;  // definition files being loaded, nested

  // ---- the store ----------------------------------------------------------

  // Empties the store and builds the "NORMAL" set; returns 1.
  int32_t InitScriptBase();
  // Id of the loaded text, or -1. A text already held under the same file
  // name gets one more reference and its id back.
  int32_t LoadScriptBase(const char* path, int32_t set);
  // Registers a caller-owned text as it stands; its id, or 0 when full.
  int32_t AddScriptBaseText(const char* text, uint32_t size, int32_t set);
  // 0: no such id; 1: one reference dropped; 2: freed; 3: forgotten, the
  // text being its owner's.
  int32_t ReleaseScriptBase(int32_t id, int32_t force);
  // Releases every text, clears every set; returns 0.
  int32_t ClearScriptBase();

  // The slot holding the id, or null.
  ScriptText* FindSlot(int32_t id);

  // Copies line `line` (without its CR LF, at most lineSize - 1 characters)
  // and splits it into the token buffers. 0 when the text has no such
  // terminated line; else the number of tokens before the line end, -1 when
  // the buffers ran out first, 1 when no buffers were given.
  int32_t GetScriptBaseLine(int32_t id, char* lineOut, int32_t line, uint32_t lineSize, int32_t stripPlain,
                            uint32_t tokenSize, char* const* tokens, int32_t tokenCount);
  // Start of the line, or null when the text has fewer line ends.
  const char* GetScriptBaseLinePos(int32_t id, int32_t line);
  // Bytes from the position to the end, the terminator counted; the whole
  // size for a null position, 0 for a position outside the text.
  uint32_t GetScriptBaseRemaining(int32_t id, const char* pos);

  // Start of the first token equal to the word (its first `prefix`
  // characters when prefix is not 0), or null.
  const char* FindTokenInText(int32_t set, const char* text, const char* word, uint32_t length, uint32_t prefix);
  const char* FindTokenInStore(int32_t id, const char* word, const char* pos, uint32_t prefix);
  const char* FindTokenFromLine(int32_t id, const char* word, int32_t line, uint32_t prefix);

  // A text as a number in the context of a stored text: a definition of the
  // files it includes, a character's work value ("CHRWORK[n]", optionally
  // after a character name and a dot), or the text read as a number.
  int32_t EvalDefineInt(int32_t id, const char* text, CCharMgr* chr);
  float EvalDefineFloat(int32_t id, const char* text, CCharMgr* chr);

  // ---- punctuation sets ---------------------------------------------------

  // 2: the set exists (one more reference); 1: a free record was taken; 0:
  // all 8 are in use or the name is longer than 15 characters.
  int32_t OpenPuncSet(const char* name, int32_t* index);
  // Drops one reference; the last frees the lists. Returns 0.
  int32_t ReleasePuncSet(int32_t index);
  // Index of the set loaded from a punctuation file, or -1.
  int32_t LoadPuncSet(const char* path, const char* name);
  // Length of the longest close text of the set that the text begins with;
  // the pair index to `pair`.
  uint32_t MatchPuncWord(int32_t set, const char* text, int32_t* pair);

  // Cuts text (at most length bytes; a zero byte also ends it) into tokens,
  // copying each into the next of maxTokens slots (slots may be null: the
  // tokens are only counted). Returns the position after the last token
  // when maxTokens were delivered, or null when the text ended. The start
  // of the first token goes to firstStart.
  const char* Tokenize(int32_t set, const char* text, uint32_t length, uint32_t flags, char* const* slots,
                       uint32_t slotSize, int32_t maxTokens, const char** firstStart) const;
  // The same with maxTokens slots of `stride` bytes in one buffer.
  const char* TokenizeToBuffer(int32_t set, const char* text, uint32_t length, uint32_t flags, char* buffer,
                               uint32_t stride, int32_t maxTokens, const char** firstStart) const;

private:
  const char* FindLine(ScriptText& s, int32_t line);
  // The definition list of the text, or null.
  const DefinitionList* DefinitionsOf(int32_t id);
  void ReleaseDefinitions(ScriptText& s);
};
