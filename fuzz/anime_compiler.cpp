// The action-script compiler and the SUBATARI reader over any text, with
// the "MTD_PUNC" set of the test data and a definition file with defines:
// the compiled script stays within its room, ends with the end word and
// parses back by the compiled form (every condition, block and label
// measure within the script), and a kind's animation and sub-hit entries
// take only what they own.
//
// Input: the script text and a SUBATARI block, as parts; the block's length
// picks the sub-hit index (the table has four entries, -1 and 4 are outside).
#include <cstring>
#include <string>

#include "chardef/action_commands.h"
#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "fuzz/harness.h"
#include "fuzz/script_world.h"

namespace {

// Compiles the input's text in two sizes of room and walks the result statement by statement, then
// hands text and block to the table's own add calls and checks the names they store. World holds
// the table, the punctuation set and the kind; FuzzSetUp fills it once, and it lasts from input to
// input. CheckForm relies on the compiler's returned length, so that is checked against the room
// first.
struct CompilerWorld {
  ObjectSetTable table{};
  CMotionScr file{};
  int32_t mtd = -1;
  int32_t kind = -1;
};

CompilerWorld& World() {
  static CompilerWorld world;
  return world;
}

// The lowest byte comes first. The top byte is made unsigned before its shift, since 0x80 or more
// shifted by 24 does not fit an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Walks the compiled script by its form; every measure must stay inside.
void CheckForm(const uint8_t* s, uint32_t size) {
  FuzzCheck(size >= 2 && Le16(s + size - 2) == kActEnd, "the script does not end with the end word");
  // The end word is left out, so a statement that reaches into it fails.
  const uint32_t end = size - 2;
  uint32_t p = 0;
  // Each advance of p is covered by a need first, so p never passes end and the subtraction cannot
  // wrap.
  auto need = [&](uint32_t n) { FuzzCheck(n <= end - p, "a statement runs past the end word"); };
  auto frame = [&]() {
    need(8);
    FuzzCheck(Le16(s + p) == kActConditionOpen, "a condition without its frame");
    const uint32_t l = Le32(s + p + 2), n = Le16(s + p + 6);
    // The outer measure counts the 2-byte length, n bytes, a zero and the 2-byte closing word: for
    // n = 3 it is 8, and the whole frame takes 14 bytes.
    FuzzCheck(l == n + 5 && n <= 1024, "a condition frame measures wrongly");
    p += 6;
    need(n + 5);
    FuzzCheck(s[p + 2 + n] == 0 && Le16(s + p + 3 + n) == kActConditionClose, "a condition frame not closed");
    p += n + 5;
  };
  // Measures count from different places: a block's from just after the measure, a case's from the
  // measure itself. With end at 40 and p at 20, a block may give up to 16 and a case up to 20.
  auto measure = [&](uint32_t from) {
    need(4);
    const uint32_t v = Le32(s + p);
    p += 4;
    FuzzCheck(v <= end - from, "a block or label leads past the end word");
  };
  // Blocks are not walked by recursion; their statements and closing words come up in this same
  // loop.
  while (p < end) {
    need(2);
    const uint16_t word = Le16(s + p);
    p += 2;
    const ActionCommand* c = GetActionCommand(word);
    FuzzCheck(c != nullptr && c->form != ActionForm::kUnused && c->form != ActionForm::kTextOnly,
              "a word the compiler never writes");
    if (c->form == ActionForm::kCommand) {
      for (const char* kind = c->args; *kind != '\0'; ++kind) {
        need(6);
        const uint16_t tag = Le16(s + p);
        // A byte count for a text or an expression, but the value itself for a plain number, which
        // then has nothing more to skip.
        const uint32_t n = Le32(s + p + 2);
        p += 6;
        if (*kind == 'T') {
          FuzzCheck(tag == kActArgText && n < 64, "a text argument of the wrong form");
          need(n + 1);
          p += n + 1;
        } else if (tag == kActArgExpr) {
          // An expression may stand for an integer or a number argument, and has no extra byte
          // after it as a text has.
          FuzzCheck(n <= 512, "an expression argument over 512 bytes");
          need(n);
          p += n;
        } else {
          FuzzCheck(tag == (*kind == 'I' ? kActArgInt : kActArgFloat), "a number argument of the wrong kind");
        }
      }
    } else if (word == kActIf || word == kActElseIf || word == kActSwitch || word == kActElse) {
      if (word != kActElse) frame();
      need(2);
      FuzzCheck(Le16(s + p) == kActBlockOpen, "a block without its opening");
      p += 2;
      measure(p + 4);
    } else if (word == kActCase || word == kActDefault) {
      if (word == kActCase) frame();
      measure(p);
    } else {
      FuzzCheck(word == kActBreak || word == kActBlockClose, "a block word out of place");
    }
  }
}

}  // namespace

void FuzzSetUp() {
  ScriptWorld& w = SetUpScriptWorld(true);
  UseFuzzBaseFolder();
  CompilerWorld& c = World();
  c.mtd = w.store.LoadPuncSet(KESTROVA_TEST_DATA "/inc/mtdpunc.txt", "MTD_PUNC");
  FuzzCheck(c.mtd >= 0, "the definition punctuation set does not load");
  // Static, so the files last as long as the world that loaded them; defs.h must exist before
  // chr.txt, which includes it, is loaded.
  static const FuzzFile defs("defs.h", "#define TEN 10\r\n#define HALF 0.5\r\n#define E5 5\r\n");
  static const FuzzFile text("chr.txt", "#include \"defs.h\"\r\n");
  std::strcpy(c.file.name, "chr");
  c.file.store = &w.store;
  c.file.state = w.store.LoadScriptBase(text.Path(), c.mtd);
  FuzzCheck(c.file.state > 0, "the definition file does not load");
  CGame* game = w.game.game.get();
  game->exprContext = w.ctx;
  c.table.owner = game;
  c.table.store = &w.store;
  for (ObjectSet& set : c.table.sets) set.faceTexture = -1;
  c.kind = c.table.OpenObjectSet("chr", "body");
  FuzzCheck(c.kind >= 0 && c.table.InitSASet(c.kind, 4) == 1, "the kind cannot be made");
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(FuzzJoin(
      {"Wait(10) if (TEN > 5 && IsKey()) { Animation(\"ANI_A\",MOT,1.5,TEN) } else if (FLAG[2]) { Wait(1) }\r\n"
       "else { ChrEffect(e,1,HALF*2,3,4,5,6,7,8,9,10,11) } switch (WORK[1]) { case 1: Wait(1) break\r\n"
       "case E5 : if (1) { Next(ANI_B) } default: Wait(FLAG[2]) } } Wiat(3) ResetActFlag2(1,2)",
       "SUBATARI_TYPE(1,1,0x18,HALF,2,3) SUBATARI_POS(\"Bone_head\",0.5,-1,2) SUBATARI_HP(0,TEN)\r\n"
       "SUBATARI_ZOKU(E5,200) SUBATARI_PARAM(6,90,13) SUBATARI_ZOKU(68,1)"}));
  // Leaves three blocks open at the end of the text; the next seed closes blocks that were never
  // opened.
  seeds.Add(FuzzJoin({"if (1) { if (2) { if (3) { Wait(1) ", "SUBATARI_PARAM(7,1,1)"}));
  seeds.Add(FuzzJoin({"} } case 1 default break else { Effect(a,a,a,a,a,a,a,a,a,a,a)", ""}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  CompilerWorld& c = World();
  const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
  const std::string script(parts[0]);
  const std::string block(parts[1]);
  const auto length = static_cast<uint32_t>(script.size());

  // The room AddAnimeSet gives, and a tight one.
  for (const uint32_t room : {4 * length + 2, length / 2 + 2}) {
    // A text of 10 characters gets 42 bytes, then 7; an empty one gets 2 both times, just enough
    // for the end word.
    FuzzRoom out(room);
    const int32_t n = c.table.CompileAnimeScript(&c.file, c.mtd, out.Data(), room, script.c_str(), length);
    FuzzCheck(n >= 2 && static_cast<uint32_t>(n) <= room, "the script outgrows its room");
    CheckForm(out.Data(), static_cast<uint32_t>(n));
  }

  ObjectSetTable& t = c.table;
  FuzzCheck(t.InitAnimeSet(c.kind, 1) == 1, "no animation table");
  // The script text also serves as the name, so long inputs try the limit of the name field.
  t.AddAnimeSet(&c.file, c.mtd, c.kind, script.c_str(), 0, script.c_str(), length);
  const AnimeSet* anim = t.GetAnimeSetEntry(c.kind, 0);
  FuzzCheck(anim != nullptr && std::strlen(anim->name) < sizeof anim->name, "an animation name past its field");
  t.InitAnimeSet(c.kind, 0);

  // The remainder 0 to 5 becomes -1 to 4: a block of 21 bytes picks 2, an empty one -1.
  const int32_t index = static_cast<int32_t>(block.size() % 6) - 1;
  t.AddSASet(c.mtd, c.file.state, c.kind, index, block.c_str(), static_cast<uint32_t>(block.size()));
  SASet* entry = nullptr;
  for (int32_t i = 0; i < 4; ++i) {
    // All four entries are looked at, whichever index was picked, so a write that lands in another
    // entry is seen too.
    t.GetSASet(c.kind, i, &entry);
    FuzzCheck(std::memchr(entry->nodeName, 0, sizeof entry->nodeName) != nullptr, "a node name past its field");
  }
}
