/*
 * Turns the "#define" and "enum" lines of a script file into tables of named values kept as text,
 * and looks names up in them. AddDefinitionFile reuses a table found by name in DefTablePool or
 * has Load tokenize the file into a new one, then appends it to the caller's list. Evaluation
 * walks that list in order, so an earlier file wins over a later one. A table's refCount counts
 * the lists holding it, and ReleaseDefinitionList frees the table when the last one lets go.
 */
#include "script/expr/definitions.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "script/expr/script_base.h"
#include "script/expr/script_value.h"
#include "shell/global.h"

// DefTablePool doubles as the register of loaded files: AddDefinitionFile walks its items to find
// a table by file name.
ObjectPool DefListPool;
ObjectPool DefTablePool;

namespace {

constexpr uint32_t kEntryGrowth = 16;
// Must be a power of two, because IndexSlot masks the hash with the capacity minus one; growth by
// doubling keeps it one.
constexpr uint32_t kFirstIndexSlots = 64;
constexpr uint32_t kDefTokenSize = 256;

// A file name that climbs out of the base directory is refused.
bool ClimbsOut(const char* name) {
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      // The terminator counts as a separator, so a trailing ".." is caught too. Only a part that
      // is exactly ".." matches: "a/../b" is refused, "a..b" is not.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == '\0') return false;
      part = p + 1;
    }
  }
}

bool IsHexText(const char* text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

// Entries and index are blocks of their own and go first, since the pool item holds the only
// pointers to them. Both are still null if loading failed before the first entry.
void FreeTable(DefTable* table) {
  MemFree(table->index);
  MemFree(table->entries);
  DefTablePool.Remove(table);
}

// Copies the array into a block one pointer larger. On failure the list is unchanged. The
// reference count is left to the caller.
bool Append(DefinitionList* list, DefTable* table) {
  auto** tables = static_cast<DefTable**>(MemAlloc((list->count + 1) * static_cast<uint32_t>(sizeof(DefTable*)), "defsub"));
  if (tables == nullptr) return false;
  if (list->count > 0) std::memcpy(tables, list->tables, list->count * sizeof(DefTable*));
  tables[list->count] = table;
  MemFree(list->tables);
  list->tables = tables;
  ++list->count;
  return true;
}

// Makes room for one more entry; false when memory is short.
bool Reserve(DefTable* table) {
  // Growing moves the entries, so a DefEntry pointer or reference taken earlier is stale
  // afterwards. The index survives because it stores entry numbers, not addresses.
  if (table->count < table->capacity) return true;
  const uint32_t capacity = table->capacity + kEntryGrowth;
  auto* entries = static_cast<DefEntry*>(MemAlloc(capacity * static_cast<uint32_t>(sizeof(DefEntry)), "define"));
  if (entries == nullptr) return false;
  std::memset(entries, 0, capacity * sizeof(DefEntry));
  if (table->count > 0) std::memcpy(entries, table->entries, table->count * sizeof(DefEntry));
  MemFree(table->entries);
  table->entries = entries;
  table->capacity = capacity;
  return true;
}

// Starts the entry that the next commit adds; false when the name does not
// fit an entry or memory is short (the entry is then skipped).
bool StartEntry(DefTable* table, const char* name) {
  // A name needs room for its terminator, so 31 characters is the longest. The entry is written at
  // position count without raising count, so an uncommitted one is simply overwritten by the next.
  if (std::strlen(name) >= kDefNameSize || !Reserve(table)) return false;
  DefEntry& entry = table->entries[table->count];
  std::memset(&entry, 0, sizeof entry);
  std::strcpy(entry.name, name);
  return true;
}

// 32-bit FNV-1a: xor the byte, then multiply, with unsigned wrap-around. The cast keeps the hash
// the same whether char is signed or not.
uint32_t HashName(const char* name) {
  uint32_t h = 2166136261u;
  for (const char* p = name; *p != '\0'; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return h;
}

// The slot holding the name, or the empty slot where it belongs.
uint32_t& IndexSlot(const DefTable* table, const char* name) {
  // Linear probing that wraps at the end: after slot 63 of 64 comes slot 0. The loop ends because
  // IndexEntry keeps at least half the slots empty, and entries are never removed, so an empty
  // slot proves the name absent.
  const uint32_t mask = table->indexCapacity - 1;
  for (uint32_t at = HashName(name) & mask;; at = (at + 1) & mask) {
    uint32_t& slot = table->index[at];
    if (slot == 0 || std::strcmp(table->entries[slot - 1].name, name) == 0) return slot;
  }
}

void IndexName(DefTable* table, uint32_t e) {
  uint32_t& slot = IndexSlot(table, table->entries[e].name);
  // A taken slot means an earlier entry has this name; leaving it makes the first definition win.
  // indexUsed therefore counts distinct names, not entries.
  if (slot == 0) {
    slot = e + 1;
    ++table->indexUsed;
  }
}

// Makes entry k findable unless an earlier entry has its name; false when
// the index cannot grow (memory is short).
bool IndexEntry(DefTable* table, uint32_t k) {
  // With 64 slots the check passes up to 31 used (32 * 2 = 64); at 32 used, 66 exceeds 64 and the
  // index doubles to 128.
  if (table->index == nullptr || (table->indexUsed + 1) * 2 > table->indexCapacity) {
    const uint32_t capacity = table->index == nullptr ? kFirstIndexSlots : table->indexCapacity * 2;
    auto* slots = static_cast<uint32_t*>(MemAlloc(capacity * static_cast<uint32_t>(sizeof(uint32_t)), "defindex"));
    if (slots == nullptr) return false;
    std::memset(slots, 0, capacity * sizeof(uint32_t));
    MemFree(table->index);
    table->index = slots;
    table->indexCapacity = capacity;
    table->indexUsed = 0;
    // Slots depend on the mask, so the earlier entries are hashed again, in ascending order so
    // that the first of a repeated name wins as before.
    for (uint32_t e = 0; e < k; ++e) IndexName(table, e);
  }
  IndexName(table, k);
  return true;
}

const DefEntry* FindEntry(const DefTable* table, const char* name) {
  if (table->index == nullptr) return nullptr;
  const uint32_t slot = IndexSlot(table, name);
  return slot != 0 ? &table->entries[slot - 1] : nullptr;
}

// Reads the character work value that a "CHRWORK[n]" text names (after a
// character name and a dot, or of the default character), its index a
// definition of the list or a number. False when the text names no
// character.
bool ReadChrWork(const DefinitionList& list, const char* text, CCharMgr* chr, ScriptValue* value) {
  // The word may stand anywhere in the text. For "foo.CHRWORK[3]" the name is "foo" and the index
  // text "3"; without the dot the passed character is used.
  const char* work = std::strstr(text, "CHRWORK");
  if (work == nullptr) return false;
  CCharMgr* c = chr;
  const char* dot = std::strstr(text, ".CHRWORK");
  if (dot != nullptr) {
    char name[kDefTokenSize];
    const size_t length = static_cast<size_t>(dot - text);
    if (length >= sizeof name) return false;
    std::memcpy(name, text, length);
    name[length] = '\0';
    c = FindChar(name, chr, 0);
  }
  // Without a character the caller goes on to treat the whole text as a definition name or number.
  // Load passes no character, so a bare "CHRWORK[n]" takes this way there.
  if (c == nullptr) return false;
  // The index starts after "CHRWORK[" and ends before the first "]".
  const size_t rest = std::strlen(work);
  // 8 is the length of "CHRWORK["; a shorter rest leaves p on the terminator instead of beyond it.
  const char* p = work + (rest >= 8 ? 8 : rest);
  while (*p == ' ' || *p == '\t') ++p;
  char index[kDefTokenSize];
  size_t n = 0;
  while (p[n] != '\0' && p[n] != ']' && n + 1 < sizeof index) ++n;
  std::memcpy(index, p, n);
  index[n] = '\0';
  *value = ScriptValue{};
  c->GetInfo(value, list.FindInt(index));
  return true;
}

}  // namespace

// ---- tables -------------------------------------------------------------------

int32_t DefTable::FindInt(int32_t* out, const char* entryName) const {
  // On a miss out is left untouched, so callers may read it only after a return of 1.
  const DefEntry* entry = FindEntry(this, entryName);
  if (entry == nullptr) return 0;
  *out = StrToIntChecked(entry->value);
  return 1;
}

int32_t DefTable::FindFloat(float* out, const char* entryName) const {
  const DefEntry* entry = FindEntry(this, entryName);
  if (entry == nullptr) return 0;
  // Values are written with "%d" or "%f": their float reading is the value.
  *out = StrToFloat(entry->value);
  return 1;
}

int32_t DefinitionList::FindInt(const char* entryName) const {
  for (uint32_t t = 0; t < count; ++t) {
    int32_t value;
    if (tables[t]->FindInt(&value, entryName)) return value;
  }
  return StrToIntChecked(entryName);
}

int32_t DefTable::Load(ScriptBase& store, const char* fileName) {
  if (std::strlen(fileName) >= sizeof name || ClimbsOut(fileName)) return 0;
  // The name is stored before the file is read, so that an include of the same file met meanwhile
  // finds this table and its loading flag.
  std::strcpy(name, fileName);
  char path[260];
  // A length of 259 or more is refused, as the path may have been cut to fit the buffer.
  if (StrFormat(path, "%s%s", BaseDirectory(), fileName) >= static_cast<int>(sizeof path) - 1) return 0;
  const int32_t id = store.LoadScriptBase(path, store.sets.Find("NORMAL"));
  if (id < 0) return 0;
  const ScriptText* text = store.FindSlot(id);

  // After "#define" come one name token and one value token. In an enum, Member takes a name,
  // After waits for ",", "}" or "=", and Assign takes one value token; After skips anything else.
  enum class State { Idle, Name, Value, Enum, Member, After, Assign };
  State state = State::Idle;
  bool pending = false;  // an entry was started and may be committed
  int32_t counter = 0;
  auto commit = [&]() {
    // IndexEntry must run while count is still the new entry's number. If it fails, count stays
    // and the next entry reuses the place.
    if (pending && IndexEntry(this, count)) ++count;
    pending = false;
  };
  auto setValue = [&](const char* format, auto value) {
    // When StartEntry refused the name nothing is written, yet the states still advance, so the
    // refused entry's value token is not mistaken for something else.
    if (pending) StrFormat(entries[count].value, format, value);
  };

  char token[kDefTokenSize];
  char* const slot[1] = {token};
  const char* const end = text->text + text->size;
  for (const char* p = text->text; p != nullptr;) {
    const char* start = nullptr;
    p = store.Tokenize(text->set, p, static_cast<uint32_t>(end - p), kStripPlain | kNestBrackets, slot, sizeof token,
                       1, &start);
    // A null start means no token was found. The last token can arrive together with a null p, so
    // it is handled before the loop condition ends the loop.
    if (start == nullptr) break;
    switch (state) {
      case State::Idle:
        if (std::strcmp(token, "#define") == 0) state = State::Name;
        else if (std::strcmp(token, "enum") == 0) state = State::Enum;
        break;
      case State::Name:
        pending = StartEntry(this, token);
        state = State::Value;
        break;
      case State::Value: {
        int32_t i = 0;
        float f = 0.0f;
        // Entries already committed here are tried first, since this table is in no list yet;
        // EvalDefineInt then covers the files this one includes. After "#define A 5", "#define B
        // A" stores "5" for B.
        if (FindInt(&i, token)) {
          FindFloat(&f, token);
        } else {
          i = store.EvalDefineInt(id, token, nullptr);
          // Hex text takes its float from the integer reading, so the two agree and "0x10" is
          // stored as "16".
          f = IsHexText(token) ? static_cast<float>(i) : store.EvalDefineFloat(id, token, nullptr);
        }
        // The value stays an integer if both readings agree within 0.001; 1.5 is near no integer
        // and becomes "1.500000".
        if (NearInt(i, f, 0.001f))
          setValue("%d", i);
        else
          setValue("%f", f);
        commit();
        state = State::Idle;
        break;
      }
      case State::Enum:
        if (std::strcmp(token, "{") == 0) {
          counter = 0;
          state = State::Member;
        }
        break;
      case State::Member:
        // Also reached after a trailing comma, which therefore adds no member.
        if (std::strcmp(token, "}") == 0) {
          state = State::Idle;
          break;
        }
        pending = StartEntry(this, token);
        // The running counter is a provisional value; a following "=" overwrites it before the
        // commit.
        setValue("%d", counter);
        state = State::After;
        break;
      case State::After:
        if (std::strcmp(token, ",") == 0) {
          commit();
          // Adding as unsigned makes the largest value wrap to the smallest instead of overflowing
          // a signed integer.
          counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1);
          state = State::Member;
        } else if (std::strcmp(token, "}") == 0) {
          commit();
          state = State::Idle;
        } else if (std::strcmp(token, "=") == 0) {
          state = State::Assign;
        }
        break;
      case State::Assign: {
        int32_t i;
        if (!FindInt(&i, token)) i = store.EvalDefineInt(id, token, nullptr);
        // Counting goes on from the assigned value: "A, B = 5, C" gives 0, 5 and 6.
        counter = i;
        setValue("%d", i);
        state = State::After;
        break;
      }
    }
  }
  // The entries hold copies of names and values, so the text is no longer needed.
  store.ReleaseScriptBase(id, 0);
  // This reference belongs to the list that AddDefinitionFile appends the table to next.
  refCount = 1;
  return 1;
}

// ---- lists --------------------------------------------------------------------

int32_t AddDefinitionFile(ScriptBase& store, DefinitionList* list, const char* fileName) {
  if (list == nullptr || fileName == nullptr || fileName[0] == '\0' || std::strlen(fileName) >= kDefTableNameSize)
    return 0;
  // A repeated include succeeds without a second reference, so a list holds a table once and
  // release drops it once.
  for (uint32_t t = 0; t < list->count; ++t)
    if (std::strcmp(list->tables[t]->name, fileName) == 0) return 1;

  for (uint32_t k = 0; k < DefTablePool.count; ++k) {
    auto* table = static_cast<DefTable*>(DefTablePool.items[k]);
    if (std::strcmp(table->name, fileName) != 0) continue;
    // Checked before Append, so a table still being filled enters no list through this path.
    if (table->loading) return 0;  // it includes itself, directly or not
    if (!Append(list, table)) return 0;
    ++table->refCount;
    return 1;
  }

  if (store.includeDepth >= kMaxIncludeDepth) return 0;
  auto* table = static_cast<DefTable*>(DefTablePool.Add(sizeof(DefTable), "CSOC_DefSub"));
  if (table == nullptr) return 0;
  // Clearing sets the pointers to null and the counts to zero, which Reserve, IndexEntry and
  // FreeTable depend on.
  std::memset(table, 0, sizeof *table);
  table->loading = true;
  ++store.includeDepth;
  const int32_t loaded = table->Load(store, fileName);
  --store.includeDepth;
  table->loading = false;
  // The table joins the list only once complete. On either failure no list refers to it, so it is
  // freed outright whatever its refCount.
  if (!loaded || !Append(list, table)) {
    FreeTable(table);
    return 0;
  }
  return 1;
}

void ReleaseDefinitionList(DefinitionList* list) {
  if (list == nullptr) return;
  for (uint32_t t = 0; t < list->count; ++t) {
    DefTable* table = list->tables[t];
    if (--table->refCount <= 0) FreeTable(table);
  }
  MemFree(list->tables);
  DefListPool.Remove(list);
}

// ---- evaluation ---------------------------------------------------------------

const DefinitionList* ScriptBase::DefinitionsOf(int32_t id) {
  const ScriptText* slot = FindSlot(id);
  return slot != nullptr ? slot->definitions : nullptr;
}

int32_t ScriptBase::EvalDefineInt(int32_t id, const char* text, CCharMgr* chr) {
  if (text == nullptr) return 0;
  if (const DefinitionList* list = DefinitionsOf(id)) {
    ScriptValue work;
    // A character work value takes precedence; otherwise the definitions are searched and the text
    // is finally read as a number.
    return ReadChrWork(*list, text, chr, &work) ? GetArgInt(work) : list->FindInt(text);
  }
  return StrToIntChecked(text);
}

float ScriptBase::EvalDefineFloat(int32_t id, const char* text, CCharMgr* chr) {
  if (text == nullptr) return 0.0f;
  if (const DefinitionList* list = DefinitionsOf(id)) {
    ScriptValue work;
    if (ReadChrWork(*list, text, chr, &work)) return GetArgFloat(work);
    for (uint32_t t = 0; t < list->count; ++t) {
      float value;
      if (list->tables[t]->FindFloat(&value, text)) return value;
    }
  }
  const char* p = text;
  if (*p == '-') ++p;
  if (*p == '.') ++p;
  // Set by hand from the first character after an optional "-" and ".": "-.5" gives 0 and "abc"
  // gives -1. Only text that matched no work value or definition gets here.
  StrToIntError = *p >= '0' && *p <= '9' ? 0 : -1;
  return StrToFloat(text);
}
