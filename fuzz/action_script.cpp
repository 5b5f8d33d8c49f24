// Arbitrary bytes as the compiled action script of a kind's two
// animations, run on both layers of a character (each with its node, the
// second linked to the first) for some ticks, as a party character for an
// input of odd length and as a monster otherwise. The script is a heap copy
// of exactly the input's size, so a read past it stops the run; every
// layer's position must stay inside its script.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "actor/char_mgr.h"
#include "fuzz/definition_world.h"
#include "fuzz/harness.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/expr_code.h"

namespace {

// Lends an input's bytes to a prepared kind as its script, plays it for a fixed number of ticks
// and checks after each tick where both layers stand. FuzzSetUp must come first: it opens the kind
// in the shared definition world and leaves its number in g_kind, from which each later input
// finds the same set. FuzzInput points both animation entries at one copy of the input, lets a
// fresh character run it, and takes the pointers back before the copy is freed. FuzzSeeds offers
// well-formed scripts to start from.
constexpr int32_t kTicks = 12;
// Stays -1 until FuzzSetUp has opened the kind; FuzzInput uses it as an index without testing it
// again.
int32_t g_kind = -1;
// Set up once and lent by address to the character of each input, so they must outlive every run.
ModelNode g_nodes[2];

}  // namespace

void FuzzSetUp() {
  SetUpDefinitionWorld();
  SetMeasuredFrameRate(30.0f);
  ObjectSetTable& t = *GetDefinitionWorld().table;
  g_kind = t.OpenObjectSet("fuzz", "body");
  // The tests run left to right, so the number is known to be no less than 0 before it is used to
  // ask for two animation entries and one motion.
  FuzzCheck(g_kind >= 0 && t.InitAnimeSet(g_kind, 2) == 1 && t.InitMotionSet(g_kind, 1) == 1, "no kind");
  ObjectSet& set = *t.GetObjectSet(g_kind);
  // The entries below are appended at these counts, so ANI_A becomes entry 0 and ANI_B entry 1.
  // From a higher start the second name would land past the two entries asked for.
  set.animCount = set.motionCount = 0;
  for (const char* name : {"ANI_A", "ANI_B"}) {
    AnimeSet& e = set.anims[set.animCount++];
    std::strcpy(e.name, name);
    // Taken from the stored name, so the two agree. The entries are filled by hand here, and a
    // changed name needs its sum taken again.
    e.sum = NameByteSum(e.name);
  }
  MotionSet& m = set.motions[set.motionCount++];
  std::strcpy(m.name, "MOT");
  m.sum = NameByteSum(m.name);
  m.first = 0;
  m.last = 40;
  for (ModelNode& n : g_nodes) {
    // Zeroing has to come before InitModelNode, or it would wipe what that call sets.
    std::memset(static_cast<void*>(&n), 0, sizeof n);
    InitModelNode(&n);
  }
}

void FuzzSeeds(FuzzSeedList& seeds) {
  using W = ActionScriptWriter;
  constexpr uint16_t kVariable = 28, kAdd = 6;
  seeds.Add(W().Word(0xC001).Int(10).Word(0xC002).End());
  // The expression is written in postfix order: the named value, then 1, then the operator that
  // joins them.
  seeds.Add(W().Word(0xC000).Text("ANI_B").Expr(ExprCode().Named(kVariable, "ANI_B").Int(1).Op(kAdd).End().bytes)
                .Float(1.5f)
                .Int(0)
                .Word(0xC03C)
                .Int(0)
                .Int(1)
                .End());
  // The condition is the constant 1, so the else block is there to be stepped over.
  seeds.Add(W().If(ExprCode().Int(1).End().bytes).Word(0xC001).Int(3).Else().Word(0xC027).Text("ANI_A").Close().End());
  seeds.Add(W().Switch(ExprCode().Int(2).End().bytes).Case(ExprCode().Int(2).End().bytes).Word(0xC001).Int(1).Break()
                .Default()
                .Close()
                .End());
  // Constant conditions fix the path through the blocks: in the next seed the outer if holds, its
  // first inner if fails, and the else-if leads on to the fifth level.
  const std::vector<uint8_t> yes = ExprCode().Int(1).End().bytes, no = ExprCode().Int(0).End().bytes;
  // Nested blocks, five deep, with chains and breaks.
  seeds.Add(W().If(yes).If(no).Word(0xC001).Int(1).Close().ElseIf(yes).If(yes).If(yes).If(yes).Word(0xC03A).Int(3)
                .Break()
                .Close()
                .Close()
                .Close()
                .Close()
                .Else()
                .Word(0xC002)
                .Close()
                .Close()
                .Word(0xC001)
                .Int(2)
                .End());
  // Switches with defaults, an inner switch and an if inside a case.
  seeds.Add(W().Switch(ExprCode().Int(3).End().bytes).Default().Word(0xC001).Int(1).Break()
                .Case(ExprCode().Int(3).End().bytes)
                .Switch(yes)
                .Case(yes)
                .If(yes)
                .Break()
                .Close()
                .Break()
                .Close()
                .Break()
                .Close()
                .Word(0xC056)
                .Word(0xC055)
                .End());
  // Waits on frames, labels, landing and input.
  seeds.Add(W().Word(0xC02C).Int(-1).Word(0xC003).Int(20).Word(0xC004).Int(50).Word(0xC005).Int(100).Word(0xC006)
                .Int(5)
                .Word(0xC007)
                .Int(-1)
                .Word(0xC03A)
                .Int(5)
                .Word(0xC00A)
                .Int(-1)
                .Int(5)
                .Int(4)
                .Word(0xC008)
                .Word(0xC05F)
                .Int(3)
                .Word(0xC03B)
                .Int(2)
                .Word(0xC02D)
                .Int(-1)
                .End());
  // Animation commands, changes and event registrations.
  seeds.Add(W().Word(0xC000).Text("MOT").Text("reverse").Float(1.0f).Int(4).Word(0xC00E).Text("").Float(0.5f)
                .Word(0xC023)
                .Int(-1)
                .Int(0)
                .Word(0xC03C)
                .Int(1)
                .Text("ANI_A")
                .Word(0xC061)
                .Int(-1)
                .Int(9)
                .Text("ANI_B")
                .Word(0xC063)
                .Int(0)
                .Int(15)
                .Text("ANI_A")
                .Word(0xC026)
                .Word(0xC00C)
                .Text("ANI_B")
                .Word(0xC028)
                .Text("ANI_A")
                .Word(0xC00B)
                .Text("ANI_B")
                .End());
  // One statement of each command of a form ("I" an integer, "F" a number,
  // "T" a text), every argument given the same small value.
  const auto each = [](std::initializer_list<std::pair<uint16_t, const char*>> commands, int32_t i, float f,
                       const char* text) {
    W w;
    for (const auto& [opcode, form] : commands) {
      w.Word(opcode);
      // The form is read a letter at a time, so "IFF" with -1 and 2.5 writes the word, then -1,
      // 2.5 and 2.5. The letters must stand in the order the command takes its arguments.
      for (const char* k = form; *k != '\0'; ++k) {
        if (*k == 'I') w.Int(i);
        if (*k == 'F') w.Float(f);
        if (*k == 'T') w.Text(text);
      }
    }
    return w.End();
  };
  // Movement: dashes, turns, jumps and the speed words, on layer -1 and 0.
  const std::initializer_list<std::pair<uint16_t, const char*>> moves = {
      {0xC010, "IF"},  {0xC011, "IFF"}, {0xC012, "IFF"}, {0xC013, "IFF"},     {0xC014, "IF"},
      {0xC015, "IFF"}, {0xC016, "IF"},  {0xC017, "IFF"}, {0xC018, "IFF"},     {0xC019, "IFF"},
      {0xC01A, "IF"},  {0xC01B, "IF"},  {0xC01C, "IF"},  {0xC01D, "IF"},      {0xC020, "IF"},
      {0xC021, "IF"},  {0xC024, "II"},  {0xC025, "II"},  {0xC030, "IF"},      {0xC035, "IF"},
      {0xC060, "IF"},  {0xC06D, "I"},   {0xC073, "IFFIIII"}};
  // No form in this table has a T, so the empty text is never written. The -1 goes into every
  // integer place, not just the first: 0xC024, an "II", gets it twice.
  seeds.Add(each(moves, -1, 2.5f, ""));
  seeds.Add(each(moves, 0, -270.0f, ""));
  // Effects and blasts, by number, node and owner.
  const std::initializer_list<std::pair<uint16_t, const char*>> effects = {
      {0xC044, "TIFFFFIIIFFI"}, {0xC045, "TITTFIIFFI"}, {0xC046, "IFFFFIIIFFI"}, {0xC047, "ITTFIIFFI"},
      {0xC048, "ITFFFFIIIFFI"}, {0xC049, "IFFFFIIIFI"}, {0xC04A, "ITTFIIFI"},   {0xC05B, "IIIIIF"},
      {0xC064, "IFFFFFIIIFFI"}, {0xC065, "IFIIII"},     {0xC066, "ITFIIII"},    {0xC067, "IFFFFIIII"},
      {0xC075, "II"}};
  // The text is the same for each T: 0xC045, "TITTFIIFFI", begins with "body", 1, "body", "body",
  // 1.5.
  seeds.Add(each(effects, 1, 1.5f, "body"));
  seeds.Add(each(effects, -1, 0.0f, ""));
  // Presentation: pulses, screen fade, zoom, quake, slow motion, shadow,
  // face, nodes, inverse kinematics and lights.
  W present;
  // The writer has a name here because loops add to it between words; the chain below goes on with
  // the same script.
  present.Word(0xC022);
  for (int32_t i = 0; i < 9; ++i) present.Float(0.5f);
  present.Word(0xC06C);
  for (int32_t i = 0; i < 11; ++i) present.Float(0.25f);
  seeds.Add(present.Word(0xC034).Int(-1).Int(2).Float(0.5f).Int(10)
                .Word(0xC033).Int(0).Float(30.0f).Int(5).Float(1.0f)
                .Word(0xC02E).Float(0.2f).Float(0.4f).Int(20)
                .Word(0xC031).Int(-1).Float(0.5f).Int(3)
                .Word(0xC01E).Float(0.0f)
                .Word(0xC01F).Float(0.0f)
                .Word(0xC02B).Int(-1).Text("head").Text("face").Int(1).Int(2)
                .Word(0xC053).Text("cape").Int(1)
                .Word(0xC054).Text("lid").Text("open").Int(0)
                .Word(0xC06A).Text("lid")
                .Word(0xC06B).Int(-1).Text("arm").Int(0)
                .Word(0xC06E).Int(1).Int(1).Int(0)
                .Word(0xC06F).Int(1).Float(2.0f).Float(0.5f).Float(0.1f)
                .Word(0xC070).Int(1).Float(255.0f).Float(128.0f).Float(0.0f)
                .Word(0xC071).Int(1).Float(1.0f).Float(0.0f).Float(0.0f)
                .Word(0xC072).Int(1).Float(1.0f).Float(0.2f).Float(0.3f)
                .End());
  // Sounds, footsteps and voices.
  seeds.Add(W().Word(0xC029).Int(-1).Int(5).Float(0.0f).Float(1.0f).Float(0.0f).Int(100).Int(0)
                .Word(0xC02A).Int(0).Int(6).Int(80).Int(0)
                .Word(0xC05C).Int(-1).Int(7).Float(0.0f).Float(0.0f).Float(1.0f).Int(0).Int(30).Int(10).Int(1).Int(0)
                .Word(0xC05D).Int(1).Int(8).Float(1.0f).Float(0.0f).Float(0.0f).Int(0).Int(30).Int(10).Int(0).Int(1)
                .Int(5)
                .Int(5)
                .Word(0xC04C).Int(-1)
                .Word(0xC04D).Int(-1).Int(1).Int(2).Int(-1).Int(0)
                .End());
  // Hit values, act flags, hit nodes, state bits, properties, stun, aura
  // and the roar.
  seeds.Add(W().Word(0xC00F).Int(10).Word(0xC032).Int(-1).Int(4).Word(0xC068).Int(0).Int(-5).Word(0xC069).Int(1)
                .Float(2.0f)
                .Word(0xC03D).Int(1)
                .Word(0xC03E).Int(-1).Int(0x30)
                .Word(0xC03F).Int(0).Int(0x10)
                .Word(0xC040).Int(-1).Int(0x4)
                .Word(0xC042).Text("fist").Int(2)
                .Word(0xC043).Text("fist").Int(1)
                .Word(0xC062).Int(-1).Int(1).Int(0x100)
                .Word(0xC04B).Int(-1).Int(999).Float(1.0f)
                .Word(0xC04B).Int(-1).Int(29).Float(1.5f)
                .Word(0xC052).Int(-1).Float(2.0f)
                .Word(0xC074).Int(-1)
                .Word(0xC050).Int(-1).Int(1).Float(10.0f)
                .Word(0xC04F).Int(1).Int(2).Float(3.0f)
                .Word(0xC051).Int(0)
                .End());
}

void FuzzInput(const uint8_t* data, size_t size) {
  // Seeding by length makes a repeated input draw the same random numbers, whatever ran before it.
  crt::srand(static_cast<uint32_t>(size));
  ObjectSetTable& t = *GetDefinitionWorld().table;
  ObjectSet& set = *t.GetObjectSet(g_kind);
  // An empty input still gets one byte of storage to point at, while its scriptSize stays 0.
  std::unique_ptr<uint8_t[]> script(new uint8_t[size == 0 ? 1 : size]);
  // Skipped for an empty input, since memcpy may not be given a null pointer even for zero bytes.
  if (size != 0) std::memcpy(script.get(), data, size);
  for (int32_t i = 0; i < 2; ++i) {
    // Both entries share the bytes, so a script that changes to ANI_A or ANI_B is still running
    // this input.
    set.anims[i].script = script.get();
    set.anims[i].scriptSize = static_cast<int32_t>(size);
  }
  {
    // The inner block ends the character's life while the script is still allocated, as its layers
    // keep pointers into it.
    CCharMgr c;
    c.objectSetTable = &t;
    c.motion.objectSetIndex = g_kind;
    c.motion.layerNode[0] = &g_nodes[0];
    c.motion.layerNode[1] = &g_nodes[1];
    // An input of 7 bytes runs as kind 1, one of 8 or of none as kind 4.
    c.kind = (size & 1) != 0 ? 1 : 4;
    // Comes after the table, nodes, kind and script pointers are set, so the animation starts from
    // a complete character.
    c.ChangeAnimation(0, -1, 1);
    for (AnimLayer& l : c.layers) {
      // Motion 0 is MOT, the one motion in the set; both layers have it before the script has
      // chosen any.
      l.motionIndex = 0;
      l.motionSpeed = 1.0f;
    }
    c.layers[1].syncAnim = 0;
    for (int32_t tick = 0; tick < kTicks; ++tick) {
      // Repeated calls let a script that waits go on from where it stopped, and checking after
      // each one catches a stray position in the tick that made it.
      c.RunActionScript(1.0f, 1.0f, -1);
      // A null position passes, and so does one just past the last byte: for an 8-byte script
      // offsets 0 to 8 are accepted and 9 fails.
      for (const AnimLayer& l : c.layers)
        FuzzCheck(l.scriptPos == nullptr ||
                      (l.scriptPos >= l.scriptBase && l.scriptPos <= l.scriptBase + l.scriptSize),
                  "a layer's position left its script");
    }
  }
  // The set outlives the copy, which is freed on return, so its entries must not keep the address.
  for (int32_t i = 0; i < 2; ++i) set.anims[i].script = nullptr;
}
