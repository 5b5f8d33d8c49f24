// Character definition files: sections, key codes, the binary reader and
// kind creation from either form.
#include "chardef/definition_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "chardef/definition_text.h"
#include "chardef/object_set.h"
#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "shell/paths.h"

namespace {

// A directory entry is a 16-byte name, then the section's offset and its length as 32-bit words.
constexpr uint32_t kDirectoryEntryBytes = 24;
constexpr uint32_t kMotionSetBytes = 38;
constexpr uint32_t kSASetBytes = 232;
// 32 bytes of name, one byte for sum, then the priority and the script size as 32-bit words: 32 +
// 1 + 4 + 4. The script itself follows the head.
constexpr uint32_t kAnimeRecordHead = 41;
// The sum of what ReadLightRecords takes per light: id 4, node 64, position 12, colour and one
// skipped byte 4, range 4, shake 24.
constexpr uint32_t kLightRecordBytes = 112;
constexpr uint32_t kPathField = 64;
constexpr uint32_t kFaceNameLimit = 256;  // face file names of this length or more are dropped
constexpr uint32_t kFaceNameChars = 128;  // a face file name of a text, up to 127 characters
constexpr uint32_t kTimerNameChars = 256;  // a timer node name of a text, up to 255 characters
constexpr char kSectionOpen[] = "[MOTIONSET]";
constexpr char kSectionClose[] = "[MOTIONSET_END]";

// The file's own table goes first, then the table of the file's game, then that of the running
// game. Null when none of them exists, which callers have to check.
ObjectSetTable* TableOf(const CMotionScr& file) {
  if (file.objectSets != nullptr) return file.objectSets;
  CGame* game = file.game != nullptr ? file.game : GetGame();
  return game != nullptr ? &game->objectSets : nullptr;
}

// What is left of a binary section, read from the front. Every read is
// checked by the caller with Has first.
struct ByteCursor {
  const uint8_t* p;
  uint64_t left;

  // The parameter is 64 bits wide so that a 32-bit count times a record size can be passed without
  // wrapping.
  bool Has(uint64_t n) const { return n <= left; }
  void Skip(uint64_t n) {
    // Unchecked: skipping more than is left would wrap left to a huge number, and later Has calls
    // would then pass.
    p += n;
    left -= n;
  }
  uint32_t U32() {
    const uint32_t v = LoadLe32(p);
    Skip(4);
    return v;
  }
  float F32() {
    const float v = LoadLeFloat(p);
    Skip(4);
    return v;
  }
  uint8_t U8() {
    const uint8_t v = *p;
    Skip(1);
    return v;
  }
  // A fixed-width text field: the text up to its first zero, or the whole
  // width when it has none (out holds width + 1 bytes).
  void Text(char* out, uint32_t width) {
    std::memcpy(out, p, width);
    out[width] = '\0';
    Skip(width);
  }
};

// ---- the binary form ----

// The directory of named sections after the header: where its count lies,
// where its entries start and how many there are.
struct BinaryDirectory {
  // Kept apart from the other two so that CheckDefinitionBinary can name the byte position of a
  // bad count.
  uint64_t countAt = 0;
  uint64_t at = 0;
  uint64_t count = 0;
};

// False when the header or the directory does not fit the file.
bool FindDirectory(const uint8_t* b, uint64_t size, BinaryDirectory* d) {
  // This return leaves d at its zero defaults, so CheckDefinitionBinary repeats the test for 12
  // bytes to tell a short file from a bad count.
  if (b == nullptr || size < 12) return false;
  // The word at byte 8 decides the header's length: below 0x2000000 the count lies at byte 12 and
  // the entries start at 16, otherwise at 20 and 24.
  const bool shortHeader = LoadLe32(b + 8) < 0x2000000;
  d->countAt = shortHeader ? 12 : 20;
  d->at = shortHeader ? 16 : 24;
  if (size < d->at) return false;
  d->count = LoadLe32(b + d->countAt);
  // size - d->at cannot wrap after the test above, and the product is formed in 64 bits. With the
  // short header a 64-byte file has room for (64 - 16) / 24 = 2 entries.
  return d->count >= 1 && d->count * kDirectoryEntryBytes <= size - d->at;
}

// Points the file's section at the first directory entry with this name. The section is a view
// into file.buffer, not a copy, so the buffer has to outlive its reading. On failure the previous
// sectionStart and sectionLength stay as they were.
bool FindBinarySection(CMotionScr& file, const char* kindName) {
  const uint8_t* b = file.buffer;
  const uint64_t size = file.bufferLength;
  BinaryDirectory d;
  if (!FindDirectory(b, size, &d)) return false;
  const uint64_t directory = d.at;
  const uint64_t count = d.count;
  const size_t nameLength = std::strlen(kindName);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = b + directory + i * kDirectoryEntryBytes;
    const char* name = reinterpret_cast<const char*>(entry);
    // A name that fills all 16 bytes has no terminator, hence strnlen. Comparing the lengths first
    // keeps a name from matching one it is merely the beginning of, and a kind name over 16
    // characters matches nothing.
    if (strnlen(name, 16) != nameLength || std::memcmp(name, kindName, nameLength) != 0) continue;
    const uint64_t offset = LoadLe32(entry + 16);
    const uint64_t length = LoadLe32(entry + 20);
    // The offset is tested first so that size - offset cannot wrap.
    if (offset > size || length > size - offset) return false;
    file.sectionStart = reinterpret_cast<const char*>(b + offset);
    file.sectionLength = static_cast<uint32_t>(length);
    return true;
  }
  return false;
}

// A count and an entry size: false unless the size is the entry's and the
// entries fit in what is left.
bool SizedEntries(ByteCursor& c, uint32_t entryBytes, uint64_t* count) {
  if (!c.Has(8)) return false;
  *count = c.U32();
  // The left side runs first and moves past the size word, so Has measures the entries alone. Two
  // sub-hit entries need a size word of 232 and 464 bytes after it.
  return c.U32() == entryBytes && c.Has(*count * entryBytes);
}

// Reads a block of motion entries into a newly made table. False means that the block does not
// fit, and ReadObjectSetBinary then stops. If the table has no array, the records are still
// stepped over, so that the cursor ends on the next key code.
bool ReadMotionRecords(ObjectSetTable& table, int32_t kind, ByteCursor& c) {
  uint64_t count = 0;
  if (!SizedEntries(c, kMotionSetBytes, &count)) return false;
  table.InitMotionSet(kind, static_cast<int32_t>(count));
  MotionSet* motions = table.GetObjectSet(kind)->motions;
  for (uint64_t i = 0; i < count; ++i) {
    if (motions == nullptr) {
      c.Skip(kMotionSetBytes);
      continue;
    }
    MotionSet& m = motions[i];
    std::memcpy(m.name, c.p, sizeof m.name);
    // The file's name field may be full, so the last byte is overwritten to end the string.
    m.name[sizeof m.name - 1] = '\0';
    c.Skip(sizeof m.name);
    m.sum = c.U8();
    m.reserved = c.U8();
    m.first = static_cast<int16_t>(LoadLe16(c.p));
    m.last = static_cast<int16_t>(LoadLe16(c.p + 2));
    c.Skip(4);
  }
  return true;
}

// Reads sub-hit entries field by field. The lengths of the arrays in SASet decide how many bytes
// are taken, and together they have to come to kSASetBytes: resizing one of them shifts all fields
// behind it and the following records as well.
bool ReadSubHitRecords(ObjectSetTable& table, int32_t kind, ByteCursor& c) {
  uint64_t count = 0;
  if (!SizedEntries(c, kSASetBytes, &count)) return false;
  table.InitSASet(kind, static_cast<int32_t>(count));
  SASet* entries = table.GetObjectSet(kind)->subHits;
  for (uint64_t i = 0; i < count; ++i) {
    if (entries == nullptr) {
      c.Skip(kSASetBytes);
      continue;
    }
    SASet& e = entries[i];
    e.type = static_cast<int32_t>(c.U32());
    e.flags = c.U32();
    e.option = static_cast<int32_t>(c.U32());
    for (float& v : e.size) v = c.F32();
    std::memcpy(e.nodeName, c.p, sizeof e.nodeName);
    e.nodeName[sizeof e.nodeName - 1] = '\0';
    c.Skip(sizeof e.nodeName);
    for (float& v : e.offset) v = c.F32();
    e.hpMode = static_cast<int32_t>(c.U32());
    e.hpValue = static_cast<int32_t>(c.U32());
    std::memcpy(e.attrs, c.p, sizeof e.attrs);
    c.Skip(sizeof e.attrs);
    for (int32_t& v : e.params) v = static_cast<int32_t>(c.U32());
  }
  return true;
}

bool ReadAnimeRecords(ObjectSetTable& table, int32_t kind, ByteCursor& c) {
  if (!c.Has(4)) return false;
  const uint64_t count = c.U32();
  // Every record must fit before anything is made; their scripts go into
  // one block of the summed sizes.
  ByteCursor scan = c;
  // Each size was checked against what is left of the section, whose length is 32 bits, so the sum
  // fits the 32-bit size given to MemAlloc.
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!scan.Has(kAnimeRecordHead)) return false;
    const uint64_t n = LoadLe32(scan.p + 37);
    scan.Skip(kAnimeRecordHead);
    if (!scan.Has(n)) return false;
    scan.Skip(n);
    total += n;
  }
  table.InitAnimeSet(kind, static_cast<int32_t>(count));
  ObjectSet* set = table.GetObjectSet(kind);
  auto* block = set->anims != nullptr && total > 0
                    ? static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total), "ANIMESET"))
                    : nullptr;
  uint64_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // Leaving early is fine for the cursor, because it is set to the end of the scanned records
    // after the loop.
    if (set->anims == nullptr) break;
    AnimeSet& a = set->anims[i];
    std::memcpy(a.name, c.p, sizeof a.name);
    a.name[sizeof a.name - 1] = '\0';
    a.sum = c.p[32];
    a.priority = static_cast<int32_t>(LoadLe32(c.p + 33));
    const uint32_t n = LoadLe32(c.p + 37);
    c.Skip(kAnimeRecordHead);
    if (block != nullptr && n > 0) {
      std::memcpy(block + at, c.p, n);
      // The scripts point into the shared block, so an entry's script is not an allocation of its
      // own and cannot be freed singly.
      a.script = block + at;
      a.scriptSize = static_cast<int32_t>(n);
      at += n;
    }
    c.Skip(n);
  }
  c = scan;
  return true;
}

// Like the animation reader, walks all records once to check that they fit, then again to store
// them. A record is an id, a name length and the name, without a terminator.
bool ReadFaceRecords(ObjectSetTable& table, int32_t kind, ByteCursor& c) {
  if (!c.Has(4)) return false;
  const uint64_t count = c.U32();
  ByteCursor scan = c;
  for (uint64_t i = 0; i < count; ++i) {
    if (!scan.Has(8)) return false;
    const uint64_t n = LoadLe32(scan.p + 4);
    scan.Skip(8);
    if (!scan.Has(n)) return false;
    scan.Skip(n);
  }
  if (count > 0) table.InitFaceSet(kind, static_cast<int32_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const auto id = static_cast<int32_t>(c.U32());
    const uint32_t n = c.U32();
    // The limit leaves room for the terminator: 255 characters fill the buffer exactly. Empty and
    // longer names add no face, but their bytes are still skipped below so that the next record
    // starts in the right place.
    if (n > 0 && n < kFaceNameLimit) {
      char name[kFaceNameLimit];
      std::memcpy(name, c.p, n);
      name[n] = '\0';
      table.AddFaceSet(kind, id, name);
    }
    c.Skip(n);
  }
  return true;
}

bool ReadTimerRecords(ObjectSetTable& table, int32_t kind, ByteCursor& c) {
  if (!c.Has(4)) return false;
  const uint64_t count = LoadLe32(c.p);
  // The cursor still stands on the count, so its 4 bytes are part of the sum. Three timers need 4
  // + 3 * 64 = 196 bytes.
  if (!c.Has(4 + count * kPathField)) return false;
  c.Skip(4);
  table.InitGTSet(kind, static_cast<int32_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    char node[kPathField + 1];
    c.Text(node, kPathField);
    table.AddGTSet(kind, node);
  }
  return true;
}

bool ReadLightRecords(ObjectSetTable& table, int32_t kind, ByteCursor& c) {
  if (!c.Has(4)) return false;
  const uint64_t count = LoadLe32(c.p);
  if (!c.Has(4 + count * kLightRecordBytes)) return false;
  c.Skip(4);
  table.InitLightSet(kind, static_cast<int32_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const auto id = static_cast<int32_t>(c.U32());
    char node[kPathField + 1];
    c.Text(node, kPathField);
    float position[3];
    for (float& v : position) v = c.F32();
    const int32_t red = c.U8();
    const int32_t green = c.U8();
    const int32_t blue = c.U8();
    // One byte follows the three colour bytes and is not used. Without the skip, range and shake
    // would be read one byte too early.
    c.Skip(1);
    const float range = c.F32();
    float shake[6];  // amplitude x, y, z, rate x, y, z
    for (float& v : shake) v = c.F32();
    table.AddLightSet(kind, id, node, position[0], position[1], position[2], red, green, blue, range);
    // The file holds the three amplitudes and then the three rates, while SetLightShake takes them
    // in pairs, x, y, z. The text form's LIGHT_SHAKE already lists them in pairs.
    table.SetLightShake(kind, id, shake[0], shake[3], shake[1], shake[4], shake[2], shake[5]);
  }
  return true;
}

// ---- the text form ----

bool FindTextSection(CMotionScr& file, const char* kindName) {
  if (file.name[0] == '\0' || file.store == nullptr) return false;
  ScriptBase& store = *file.store;
  const ScriptText* text = store.FindSlot(file.state);
  if (text == nullptr || text->size == 0) return false;
  // The slot's last byte is left out of the search. A size of 0 is turned away above, since
  // subtracting 1 from it would wrap.
  const char* const textEnd = text->text + text->size - 1;
  const uint32_t openLength = sizeof kSectionOpen - 1;
  for (const char* pos = text->text; pos < textEnd;) {
    const char* open = store.FindTokenInStore(file.state, kSectionOpen, pos, openLength);
    if (open == nullptr) return false;
    const char* body = open + openLength;
    const char* close = body < textEnd ? store.FindTokenInStore(file.state, kSectionClose, body, 0) : nullptr;
    // A section that is never closed runs to the end of the text, and the search ends after it.
    const char* bodyEnd = close != nullptr ? close : textEnd;

    // The section's name: the token after its "NAME" key.
    char name[kMtdTokenBytes] = "";
    // The view covers this section's body alone, so the search for "NAME" cannot run on into the
    // next section. A result of 0 means that there is no view.
    const int32_t view = store.AddScriptBaseText(body, static_cast<uint32_t>(bodyEnd - body), file.puncSet);
    if (view == 0) return false;
    if (const char* key = store.FindTokenInStore(view, "NAME", nullptr, 0)) {
      MtdTokenPair pair;
      if (ReadMtdTokenPair(store, file.puncSet, key, bodyEnd, &pair)) std::memcpy(name, pair.arg, sizeof name);
    }
    // The view is released before the returns below, so every path that made one also gives it
    // back.
    store.ReleaseScriptBase(view, 1);
    // A section without a name cannot be compared: the search ends there.
    if (name[0] == '\0') return false;
    if (std::strcmp(name, kindName) == 0) {
      file.sectionStart = body;
      file.sectionLength = static_cast<uint32_t>(bodyEnd - body);
      return true;
    }
    if (close == nullptr) return false;
    pos = close + sizeof kSectionClose - 1;
  }
  return false;
}

// Reads a definition text's tokens one at a time with the file's set.
struct TokenCursor {
  const ScriptBase& store;
  int32_t set;
  const char* p;
  const char* end;

  // The next token into out (cut to size - 1 characters); false at the end.
  bool Next(char* out, uint32_t size) {
    out[0] = '\0';
    if (p == nullptr || p >= end) return false;
    const char* first = nullptr;
    const char* next = store.TokenizeToBuffer(set, p, static_cast<uint32_t>(end - p), kMtdTokenFlags, out, size, 1,
                                              &first);
    // No token start means that nothing but separators was left. Moving to the end makes later
    // calls fail at once.
    if (first == nullptr) {
      p = end;
      return false;
    }
    p = next != nullptr ? next : end;
    return true;
  }
  // The extent of the next token, from here to after it, without storing it.
  uint32_t Extent() const {
    // Counts from the cursor, so whatever precedes the token is included. The result is therefore
    // never shorter than the token, which is why TakeBlock can size its buffer by it.
    if (p == nullptr || p >= end) return 0;
    const char* next =
        store.Tokenize(set, p, static_cast<uint32_t>(end - p), kMtdTokenFlags, nullptr, 0, 1, nullptr);
    return static_cast<uint32_t>((next != nullptr ? next : end) - p);
  }
};

// An argument group's first `count` values, each up to Width - 1 characters.
template <uint32_t Width>
void SplitValues(const ScriptBase& store, int32_t set, const char* group, char (*values)[Width], int32_t count) {
  // Clearing first makes values that the group does not have read as empty strings. The tokenizer
  // then fills consecutive rows, starting at values[0].
  for (int32_t i = 0; i < count; ++i) values[i][0] = '\0';
  store.TokenizeToBuffer(set, group, static_cast<uint32_t>(std::strlen(group)), kMtdTokenFlags, values[0], Width,
                         count, nullptr);
}

// A SUBATARI index: a plain decimal number; -1 for one that no table can
// hold.
int32_t SubAtariIndex(const char* token) {
  // strtoll reports overflow through errno but does not reset it, so an old error would otherwise
  // reject a good number.
  errno = 0;
  const long long v = std::strtoll(token, nullptr, 10);
  // INT32_MAX itself is refused because MakeTextTables forms index + 1 as the table size. A token
  // without digits reads as 0.
  if (errno != 0 || v < 0 || v >= INT32_MAX) return -1;
  return static_cast<int32_t>(v);
}

// A block token (a script or SUBATARI block) copied whole into a block of
// its extent plus one from the back of the arena; null at the end of the
// text or when memory is out. The length is the extent.
char* TakeBlock(TokenCursor& cursor, uint32_t* length) {
  const uint32_t extent = cursor.Extent();
  *length = extent;
  if (extent == 0) return nullptr;
  auto* block = static_cast<char*>(MemAllocBack(extent + 1, "tmp"));
  if (block == nullptr) {
    // Without memory the block token is still consumed. Otherwise the caller's loop would read the
    // script as the next key.
    char skip[kMtdTokenBytes];
    cursor.Next(skip, sizeof skip);
    return nullptr;
  }
  std::memset(block, 0, extent + 1);
  cursor.Next(block, extent + 1);
  return block;
}

// Counts the keys of the section and makes the kind's tables.
void MakeTextTables(CMotionScr& file, ObjectSetTable& table, int32_t kind) {
  // First of two passes over the section: it sizes the tables that FillFromText then fills, so
  // both have to recognise the same keys.
  int32_t motions = 0, anims = 0, faces = 0, timers = 0, lights = 0, subHits = 0;
  TokenCursor cursor{*file.store, file.puncSet, file.sectionStart, file.sectionStart + file.sectionLength};
  char token[kMtdTokenBytes];
  while (cursor.Next(token, sizeof token)) {
    switch (ClassifyDefinitionKey(token)) {
      case kKeySet: ++motions; break;
      case kKeyAnimation: ++anims; break;
      case kKeyFaceSet: ++faces; break;
      case kKeyGlobalTimer: ++timers; break;
      case kKeyLightSet: ++lights; break;
      case kKeySubAtari: {
        cursor.Next(token, sizeof token);
        const int32_t index = SubAtariIndex(token);
        // Sub-hits are placed by index rather than appended, so the highest index sets the size:
        // indices 0 and 3 make 4 entries. The -1 of an unusable index does not raise it.
        if (index >= subHits) subHits = index + 1;
        break;
      }
      default: break;
    }
  }
  if (motions != 0) table.InitMotionSet(kind, motions);
  if (anims != 0) table.InitAnimeSet(kind, anims);
  if (faces != 0) table.InitFaceSet(kind, faces);
  if (timers != 0) table.InitGTSet(kind, timers);
  if (subHits > 0) table.InitSASet(kind, subHits);
  if (lights > 0) table.InitLightSet(kind, lights);
}

// Carries out every key of the section.
void FillFromText(CMotionScr& file, ObjectSetTable& table, int32_t kind) {
  // Second pass. Each case has to consume exactly the arguments of its key, because whatever it
  // leaves behind is read as the next key.
  ScriptBase& store = *file.store;
  const int32_t set = file.puncSet;
  const int32_t id = file.state;
  // Numbers go through the store's defines for this file's slot, so the slot has to stay loaded
  // until the pass is over.
  auto asInt = [&](const char* v) { return store.EvalDefineInt(id, v, nullptr); };
  auto asFloat = [&](const char* v) { return store.EvalDefineFloat(id, v, nullptr); };
  TokenCursor cursor{store, set, file.sectionStart, file.sectionStart + file.sectionLength};
  char token[kMtdTokenBytes];
  char arg[kMtdTokenBytes];
  char v[12][kMtdValueBytes];
  while (cursor.Next(token, sizeof token)) {
    switch (ClassifyDefinitionKey(token)) {
      case kKeySet:
        cursor.Next(arg, sizeof arg);
        SplitMtdValues(store, set, arg, v, 3);
        table.AddMotionSet(kind, v[0], asInt(v[1]), asInt(v[2]));
        break;
      case kKeyName:
      case kKeyFaceName:
        // The argument is read and dropped. The name has already served in FindTextSection, and
        // reading it here keeps it from being taken for a key.
        cursor.Next(arg, sizeof arg);
        break;
      case kKeyObject:
        cursor.Next(arg, sizeof arg);
        table.LoadObjectSetModel(kind, arg);
        break;
      case kKeyAddObject:
        cursor.Next(arg, sizeof arg);
        SplitMtdValues(store, set, arg, v, 2);
        table.AddObjectSetAddon(kind, v[0], v[1]);
        break;
      case kKeyMotion:
        cursor.Next(arg, sizeof arg);
        SplitMtdValues(store, set, arg, v, 3);
        table.SetObjectSetMotion(kind, asInt(v[0]), v[1], v[2]);
        break;
      case kKeyAnimation: {
        char name[kMtdTokenBytes];
        cursor.Next(name, sizeof name);
        // ANIMATION has three arguments: the name, the priority and the script block. They have to
        // be read in this order before the block is measured.
        cursor.Next(arg, sizeof arg);
        const int32_t priority = asInt(arg);
        uint32_t length = 0;
        char* block = TakeBlock(cursor, &length);
        if (block != nullptr) {
          table.AddAnimeSet(&file, set, kind, name, priority, block, length);
          // The block is lent for the call and freed right after it, whether or not the entry was
          // added.
          MemFree(block);
        }
        break;
      }
      case kKeyFaceSet: {
        cursor.Next(arg, sizeof arg);
        char face[2][kFaceNameChars];
        SplitValues(store, set, arg, face, 2);
        table.AddFaceSet(kind, asInt(face[0]), face[1]);
        break;
      }
      case kKeyGlobalTimer: {
        cursor.Next(arg, sizeof arg);
        char node[1][kTimerNameChars];
        SplitValues(store, set, arg, node, 1);
        table.AddGTSet(kind, node[0]);
        break;
      }
      case kKeySubAtari: {
        cursor.Next(arg, sizeof arg);
        const int32_t index = SubAtariIndex(arg);
        uint32_t length = 0;
        char* block = TakeBlock(cursor, &length);
        if (block != nullptr) {
          // An unusable index adds nothing, but its block has been taken from the text and is
          // freed like the others.
          if (index >= 0) table.AddSASet(set, id, kind, index, block, length);
          MemFree(block);
        }
        break;
      }
      case kKeyLightSet:
        cursor.Next(arg, sizeof arg);
        SplitMtdValues(store, set, arg, v, 9);
        table.AddLightSet(kind, asInt(v[0]), v[1], asFloat(v[2]), asFloat(v[3]), asFloat(v[4]), asInt(v[5]),
                          asInt(v[6]), asInt(v[7]), asFloat(v[8]));
        break;
      case kKeyLightShake:
        cursor.Next(arg, sizeof arg);
        SplitMtdValues(store, set, arg, v, 7);
        table.SetLightShake(kind, asInt(v[0]), asFloat(v[1]), asFloat(v[2]), asFloat(v[3]), asFloat(v[4]),
                            asFloat(v[5]), asFloat(v[6]));
        break;
      default: break;
    }
  }
}

// Moves the scripts of the named animation entries into one block, in
// entry order. Where the block cannot be had each keeps its own.
void GatherScripts(ObjectSet& set) {
  // Summed in 64 bits because MemAlloc takes a 32-bit size: a larger total is refused below
  // instead of being cut.
  uint64_t total = 0;
  for (int32_t i = 0; i < set.animCount; ++i)
    if (set.anims[i].name[0] != '\0' && set.anims[i].script != nullptr) total += set.anims[i].scriptSize;
  if (total == 0 || total > UINT32_MAX) return;
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total), "ANIMESET"));
  if (block == nullptr) return;
  uint64_t at = 0;
  for (int32_t i = 0; i < set.animCount; ++i) {
    AnimeSet& a = set.anims[i];
    if (a.name[0] == '\0' || a.script == nullptr) continue;
    std::memcpy(block + at, a.script, static_cast<size_t>(a.scriptSize));
    // Each script has to be an allocation of its own here, so this must run once, on a set freshly
    // filled from text. The binary reader's scripts already share a block and must not pass
    // through. Copying comes before freeing; scripts of 10 and 6 bytes land at 0 and 10.
    MemFree(const_cast<uint8_t*>(a.script));
    a.script = block + at;
    at += static_cast<uint64_t>(a.scriptSize);
  }
}

// The kind face picture of a monster ("e") or boss ("b") file: from
// "chr/enemy/<name>/f_<name>.itp", else from the folder of the name's first
// four characters; -1 for other files or when neither exists.
int32_t LoadKindFace(ObjectSetTable& table, const char* name) {
  // The first letter of the file name decides, so an empty name also ends here.
  if (name[0] != 'e' && name[0] != 'b') return -1;
  CGLOBAL* global = table.owner != nullptr ? table.owner->global : nullptr;
  if (global == nullptr) return -1;
  char path[kPathChars];
  StrFormat(path, "chr/enemy/%s/f_%s.itp", name, name);
  int32_t texture = global->tex_mgr.LoadFile(GetPathRing().MakeDataPath(path), 0, 0);
  if (texture == -1) {
    // Five zeroed characters leave a terminator after the four that strncpy copies. For a file
    // "e123x" the second try is "chr/enemy/e123/f_e123x.itp".
    char folder[5] = {};
    std::strncpy(folder, name, 4);
    StrFormat(path, "chr/enemy/%s/f_%s.itp", folder, name);
    texture = global->tex_mgr.LoadFile(GetPathRing().MakeDataPath(path), 0, 0);
  }
  if (texture >= 0) global->tex_mgr.MarkLevel(texture, 1);
  return texture;
}

}  // namespace

// Turns a key word into its code by exact, case-sensitive comparison, and returns 0 for unknown
// words. ReadObjectSetBinary compares the same codes with the 16-bit codes stored in binary files,
// so changing a value changes which files can be read.
int32_t ClassifyDefinitionKey(const char* token) {
  if (token == nullptr || token[0] == '\0') return 0;
  if (token[0] == '{' || token[0] == '[' || token[0] == '(') return kKeyBracket;
  static constexpr struct {
    const char* word;
    int32_t code;
  } kKeys[] = {
      {"SET", kKeySet},
      {"NAME", kKeyName},
      {"OBJECT", kKeyObject},
      {"ADD_OBJECT", kKeyAddObject},
      {"MOTION", kKeyMotion},
      {"ANIMATION", kKeyAnimation},
      {"FACE_SET", kKeyFaceSet},
      {"GLOBAL_TIMER", kKeyGlobalTimer},
      {"SUBATARI", kKeySubAtari},
      {"FACENAME", kKeyFaceName},
      {"LIGHT_SET", kKeyLightSet},
      {"LIGHT_SHAKE", kKeyLightShake},
  };
  for (const auto& key : kKeys)
    if (std::strcmp(token, key.word) == 0) return key.code;
  return 0;
}

// Checks the whole directory, while FindBinarySection checks just the entry it is asked for. One
// section outside the file therefore fails the file here, even if no one reads that section. The
// report gives the position of the directory entry, not of the section.
bool CheckDefinitionBinary(const uint8_t* bytes, uint64_t size, const char* path) {
  BinaryDirectory d;
  if (!FindDirectory(bytes, size, &d)) {
    if (size < 12 || size < d.at) {
      ReportBadData(path, "%u bytes, shorter than its header", static_cast<uint32_t>(size));
    } else {
      ReportBadData(path, "%u sections at byte %u do not fit the file", static_cast<uint32_t>(d.count),
                    static_cast<uint32_t>(d.countAt));
    }
    return false;
  }
  for (uint64_t i = 0; i < d.count; ++i) {
    const uint8_t* entry = bytes + d.at + i * kDirectoryEntryBytes;
    const uint64_t offset = LoadLe32(entry + 16);
    const uint64_t length = LoadLe32(entry + 20);
    if (offset > size || length > size - offset) {
      ReportBadData(path, "section %u at byte %u lies outside the file", static_cast<uint32_t>(i),
                    static_cast<uint32_t>(d.at + i * kDirectoryEntryBytes));
      return false;
    }
  }
  return true;
}

// Selects the section that the readers work on: they take sectionStart and sectionLength from the
// file, so this has to succeed before ReadObjectSetBinary or the text passes run.
int32_t FindMotionSetSection(CMotionScr* file, const char* kindName) {
  if (file == nullptr || kindName == nullptr) return 0;
  if (file->state == kMotionScrBinary) return FindBinarySection(*file, kindName) ? 1 : 0;
  return FindTextSection(*file, kindName) ? 1 : 0;
}

// Runs through the section as a series of 16-bit key codes, each followed by its data. It returns
// kind in every case, so a caller cannot tell from the result that the data ended early; whatever
// was stored before that point stays in the tables.
int32_t ReadObjectSetBinary(CMotionScr* file, int32_t kind) {
  ObjectSetTable* table = file != nullptr ? TableOf(*file) : nullptr;
  if (table == nullptr || table->GetObjectSet(kind) == nullptr || file->sectionStart == nullptr) return kind;
  ObjectSetTable& t = *table;
  ByteCursor c{reinterpret_cast<const uint8_t*>(file->sectionStart), file->sectionLength};
  char a[kPathField + 1];
  char b[kPathField + 1];
  while (c.Has(2)) {
    const uint32_t code = LoadLe16(c.p);
    c.Skip(2);
    bool fits = true;
    switch (code) {
      case kKeySet: fits = ReadMotionRecords(t, kind, c); break;
      case kKeySubAtari: fits = ReadSubHitRecords(t, kind, c); break;
      case kKeyAnimation: fits = ReadAnimeRecords(t, kind, c); break;
      case kKeyFaceSet: fits = ReadFaceRecords(t, kind, c); break;
      case kKeyGlobalTimer: fits = ReadTimerRecords(t, kind, c); break;
      case kKeyLightSet: fits = ReadLightRecords(t, kind, c); break;
      case kKeyObject:
        // The assignment inside the condition is intended: it keeps the result for the test after
        // the switch.
        if ((fits = c.Has(kPathField))) {
          c.Text(a, kPathField);
          t.LoadObjectSetModel(kind, a);
        }
        break;
      case kKeyAddObject:
        if ((fits = c.Has(2 * kPathField))) {
          c.Text(a, kPathField);
          c.Text(b, kPathField);
          t.AddObjectSetAddon(kind, a, b);
        }
        break;
      case kKeyMotion:
        if ((fits = c.Has(4 + 2 * kPathField))) {
          const auto layer = static_cast<int32_t>(c.U32());
          c.Text(a, kPathField);
          c.Text(b, kPathField);
          t.SetObjectSetMotion(kind, layer, a, b);
        }
        break;
      case kKeyFaceName:
        // These 10 bytes are stepped over without being used, as the text form drops the argument
        // of FACENAME.
        if ((fits = c.Has(10))) c.Skip(10);
        break;
      default: break;  // 259, 262 and unknown codes: the code alone
    }
    // After a record that does not fit, the cursor is no longer known to stand on a key code, so
    // reading on would take data for codes.
    if (!fits) break;
  }
  return kind;
}

// Returns the kind's index, making the kind on first use: a second call with the same names finds
// the existing one and reads nothing. The section is looked up before the kind is opened, so an
// unknown name adds no empty kind. Returns -1 without a table, a name or a section.
int32_t CMotionScr::CreateObjectSet(const char* kindName) {
  ObjectSetTable* table = TableOf(*this);
  if (table == nullptr || kindName == nullptr) return -1;
  int32_t kind = table->FindObjectSet(name, kindName);
  if (kind >= 0) return kind;
  if (FindMotionSetSection(this, kindName) == 0) {
    DebugPrintNull("Miss!! not set name [%s]\n", kindName);
    return -1;
  }
  kind = table->OpenObjectSet(name, kindName);
  if (kind < 0) {
    DebugPrintNull("Miss!! CreateObjectSet [%s]\n", kindName);
    return -1;
  }
  table->GetObjectSet(kind)->faceTexture = LoadKindFace(*table, name);
  if (state == kMotionScrBinary && bufferLength >= 1) return ReadObjectSetBinary(this, kind);
  // Without a text store the kind exists, but holds nothing except its face picture.
  if (store == nullptr) return kind;
  // The order matters: the tables are sized, then filled, and the scripts are gathered once no
  // more of them will be added.
  MakeTextTables(*this, *table, kind);
  FillFromText(*this, *table, kind);
  GatherScripts(*table->GetObjectSet(kind));
  return kind;
}
