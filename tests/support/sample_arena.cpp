#include "tests/support/sample_arena.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "tests/support/action_script_writer.h"
#include "tests/support/arb_writer.h"
#include "tests/support/chardef_writer.h"
#include "tests/support/efx_writer.h"
#include "tests/support/expr_code.h"
#include "tests/support/map_model_writer.h"
#include "tests/support/sample_files.h"
#include "tests/support/sample_models.h"
#include "tests/support/script_ai_writer.h"
#include "tests/support/texture_writer.h"
#include "tests/support/trigger_file_writer.h"

namespace {

constexpr float kCx = kSampleArenaCentre[0], kCy = kSampleArenaCentre[1], kCz = kSampleArenaCentre[2];
// The floor: 26 units square about the centre.
constexpr float kHalf = 13.0f;
constexpr float kX0 = kCx - kHalf, kX1 = kCx + kHalf, kY0 = kCy - kHalf, kY1 = kCy + kHalf;
constexpr int16_t kFrames = 30;
// A node that is a targetable hit sphere.
constexpr uint32_t kHitSphereAttr = 0x100 | 0x400;
// A model node attribute: the node's geometry is not drawn.
constexpr uint32_t kHiddenNode = 0x20;

// The action-script words the arena's kinds use.
constexpr uint16_t kMotionWord = 0xC000;
constexpr uint16_t kWaitWord = 0xC001;
constexpr uint16_t kChangeWord = 0xC027;
constexpr uint16_t kProcessWord = 0xC03A;
constexpr uint16_t kAttackFlagWord = 0xC03D;
constexpr uint16_t kEffectWord = 0xC046;

struct ArenaKind {
  const char* name;
  uint32_t typeCode;
  const char* title;
  SampleFigure figure;
  float bodyRadius;  // of its hit sphere
  float bodyHeight;  // of the sphere's centre
  const char* hp;    // HPMIN and HPMAX: 0 gives the life of a kind of its level
  const char* money;
};

// The beetle (E0103 calls idle beetles in reach when it engages), the wisp
// (E0950 keeps an aura on its head node) and the boss.
constexpr ArenaKind kBeetle{"e0103", 0x10000c, "Horn Beetle", SampleFigure::kBeetle, 0.7f, 0.4f, "0", "20"};
constexpr ArenaKind kWisp{"e0950", 0x100034, "Blue Wisp", SampleFigure::kWisp, 0.5f, 1.2f, "0", "20"};
constexpr ArenaKind kGolem{"b000", 0x100081, "Arena Golem", SampleFigure::kGolem, 1.4f, 2.0f, "0", "200"};

// The effects the arena's kinds start: the spark where the boss's arm tips
// touch the floor, the wisp's aura.
constexpr int32_t kSparkEffect = 100101;
constexpr int32_t kAuraEffect = 1095010;

bool IsAttack(const std::string& motion) { return motion.starts_with("ANI_ATK"); }

std::vector<std::string> Motions(const ArenaKind& kind) {
  std::vector<std::string> list = {"ANI_WAIT", "ANI_WALK", "ANI_RUN", "ANI_ATK1", "ANI_DAMAGE", "ANI_DEAD",
                                   "ANI_KNOCKDOWN"};
  if (kind.typeCode != kGolem.typeCode) return list;
  // The boss's single attacks, its charge and crash, and its swoon.
  for (const char* m : {"ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5", "ANI_ATK6", "ANI_ATK7", "ANI_ATK1B",
                        "ANI_ATK1_CRUSH", "ANI_ATK1B_CRUSH", "ANI_SWOON_S", "ANI_SWOON", "ANI_SWOON_E"})
    list.push_back(m);
  return list;
}

// A motion's action script: it starts the motion of its name. An attack
// starts the spark's hit sphere at the attacker's feet, which hurts the
// party within its reach, and holds its layer's attack flag while it plays
// (the boss's action queue waits on it); hit reactions, attacks and the
// swoon's stages change on to what follows; the start of the swoon sets
// the process value the boss's code reads to fill its stun time.
std::vector<uint8_t> MotionScript(const std::string& motion) {
  ActionScriptWriter script;
  script.Word(kMotionWord).Text(motion).Text("-").Float(1.0f).Int(0);
  const bool attack = IsAttack(motion);
  if (attack) {
    script.Word(kEffectWord).Int(kSampleEfxIds[0]).Float(0).Float(0).Float(-1.0f).Float(0).Int(0).Int(0).Int(0);
    script.Float(1).Float(1).Int(0);
    script.Word(kAttackFlagWord).Int(1);
  }
  if (motion == "ANI_SWOON_S") script.Word(kProcessWord).Int(100);
  script.Word(kWaitWord).Int(kFrames);
  if (attack) script.Word(kAttackFlagWord).Int(0);
  const char* next = motion == "ANI_SWOON_S" ? "ANI_SWOON"
                     : motion == "ANI_SWOON" ? "ANI_SWOON_E"
                     : attack || motion == "ANI_DAMAGE" || motion == "ANI_KNOCKDOWN" || motion == "ANI_SWOON_E"
                         ? "ANI_WAIT"
                         : nullptr;
  if (next != nullptr) script.Word(kChangeWord).Text(next);
  return script.End();
}

std::string ModelPath(const ArenaKind& kind) {
  return std::string("chr/enemy/") + kind.name + "/" + kind.name + ".it3";
}

bool WriteKind(const std::string& folder, const ArenaKind& kind) {
  std::vector<CharDefMotion> motions;
  std::vector<CharDefAnime> anims;
  int16_t first = 0;
  const std::vector<std::string> names = Motions(kind);
  for (const std::string& motion : names) {
    motions.push_back({motion.c_str(), first, static_cast<int16_t>(first + kFrames - 1)});
    // An attack outranks the walk and the run, which would cut it short.
    anims.push_back({motion.c_str(), IsAttack(motion) ? 2u : 1u, MotionScript(motion)});
    first = static_cast<int16_t>(first + kFrames);
  }
  CharDefBinarySection section(kind.name);
  section.Code(259).Set(motions).Animation(anims).Object(ModelPath(kind));
  // The body: a hit sphere that attacks reach. The boss also carries the
  // nodes its code looks for: the chest and heart nodes and the four arm
  // tips that raise sparks on the floor.
  std::vector<MapNodeSpec> extra;
  MapNodeSpec body = MapNode("body", kHitSphereAttr);
  const float r = kind.bodyRadius, h = kind.bodyHeight;
  body.bounds = {-r, -r, h - r, 1.0f, r, r, h + r, 1.0f, 0.0f, 0.0f, h, r};
  extra.push_back(body);
  if (kind.typeCode == kGolem.typeCode) {
    for (const char* heart : {"Bone_chest_center", "Bone_heart", "Bone_heart02"}) {
      MapNodeSpec node = MapNode(heart, 0);
      node.local[14] = 2.4f;
      extra.push_back(node);
    }
    const std::pair<const char*, float> tips[] = {
        {"Null_EF_LBarm01", -1.0f}, {"Null_EF_LCarm01", -1.1f}, {"Null_EF_RBarm01", 1.0f}, {"Null_EF_RCarm01", 1.1f}};
    for (const auto& [tip, x] : tips) {
      MapNodeSpec node = MapNode(tip, 0);
      node.local[12] = x;
      node.local[13] = -0.3f;
      node.local[14] = 0.1f;
      extra.push_back(node);
    }
  }
  std::array<uint8_t, 3> face = {150, 150, 150};
  if (kind.typeCode == kBeetle.typeCode) face = {60, 160, 70};
  if (kind.typeCode == kWisp.typeCode) face = {80, 140, 230};
  return WriteSampleFile(folder, std::string("chr/") + kind.name + ".mtb", CharDefBinary({section})) &&
         WriteSampleFile(folder, ModelPath(kind), SampleFigureModel(kind.figure, kind.name, names, kFrames, extra)) &&
         WriteSampleFile(folder, std::string("chr/enemy/") + kind.name + "/f_" + kind.name + ".itp",
                         SamplePlainPicture(Rgba{face[0], face[1], face[2], 255}));
}



// 64 x 64: flagstones of a pale sand colour with dark joints.
std::vector<uint8_t> ArenaStones() {
  constexpr int kSide = 64, kStone = 16;
  std::vector<Rgba> pixels;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int shifted = x + (y / kStone % 2) * (kStone / 2);
      const bool joint = y % kStone < 1 || shifted % kStone < 1;
      const auto grain = static_cast<uint8_t>((x * 5 + y * 11) % 13);
      pixels.push_back(joint ? Rgba{70, 62, 50, 255}
                             : Rgba{static_cast<uint8_t>(176 + grain), static_cast<uint8_t>(160 + grain), 120, 255});
    }
  return Itp32(kSide, kSide, pixels);
}

void Append(std::vector<CollisionFace>* to, const std::vector<CollisionFace>& faces) {
  to->insert(to->end(), faces.begin(), faces.end());
}

// The arena: the stone floor, a low rim with a pillar at each corner,
// walls four high that only collide, the camera's bounds, the light and
// the minimap's picture.
ByteVector ArenaModel() {
  constexpr float kRim = 0.6f, kThick = 0.5f, kTop = 4.0f, kPillar = 1.2f;
  std::vector<MapNodeSpec> nodes = {MapSurface("floor", "smp_arena", FloorFaces(kX0, kY0, kX1, kY1, kCz))};
  std::vector<CollisionFace> rim;
  Append(&rim, StepFaces(kX0 - kThick, kY0 - kThick, kX0, kY1 + kThick, kCz, kCz + kRim));
  Append(&rim, StepFaces(kX1, kY0 - kThick, kX1 + kThick, kY1 + kThick, kCz, kCz + kRim));
  Append(&rim, StepFaces(kX0, kY0 - kThick, kX1, kY0, kCz, kCz + kRim));
  Append(&rim, StepFaces(kX0, kY1, kX1, kY1 + kThick, kCz, kCz + kRim));
  nodes.push_back(MapSurface("rim", "smp_wall", rim, {110, 100, 95}));
  std::vector<CollisionFace> pillars;
  for (const float x : {kX0 + 1.0f, kX1 - 1.0f - kPillar})
    for (const float y : {kY0 + 1.0f, kY1 - 1.0f - kPillar})
      Append(&pillars, StepFaces(x, y, x + kPillar, y + kPillar, kCz, kCz + 3.0f));
  nodes.push_back(MapSurface("pillars", "smp_pillar", pillars, {120, 110, 100}));
  nodes.push_back(SampleMinimapPicture(kX0, kY0, kX1, kY1, kCz, {120, 110, 80}));
  std::vector<CollisionFace> walls = WallFaces(kX0, kY0, kY1, kCz, kCz + kTop);
  Append(&walls, WallFaces(kX1, kY0, kY1, kCz, kCz + kTop));
  for (const float y : {kY0, kY1})
    for (const CollisionFace& f : WallFaces(0, kX0, kX1, kCz, kCz + kTop)) {
      CollisionFace turned = f;
      for (Vec4& v : turned.v) v = Vec4{v.y, y, v.z, v.w};
      walls.push_back(turned);
    }
  Append(&walls, pillars);
  MapNodeSpec light = MapNode("DLight", 0);
  light.light = std::array<float, 4>{0.85f, 0.8f, 0.7f, 1.0f};
  for (MapNodeSpec node : {MapCollision("CA_floor", FloorFaces(kX0, kY0, kX1, kY1, kCz), kHiddenNode),
                           MapCollision("CA_wall", walls, kHiddenNode),
                           MapCollision("CL_arena", AreaBoxFaces(kX0, kY0, kX1, kY1, kCz, kCz + kTop), kHiddenNode),
                           light})
    nodes.push_back(std::move(node));
  return MapModelFile(MapNode("smp03", 0, std::move(nodes)));
}

// A monster of the kind at x, y on the floor, facing the yaw in degrees;
// its death runs the event (or none for "-").
ArbObject Monster(const ArenaKind& kind, const char* name, float x, float y, float yaw, const std::string& event) {
  return ArbEntry(0x04).S(0, name).S(2, kind.name).F(4, x).F(5, y).F(6, kCz).F(7, yaw)
      .S(9, std::string(kind.name) + ":" + kind.name).S(11, event);
}

std::vector<uint8_t> ArenaArrangement() {
  ArbMapInfo info;
  info.number = 3;
  ArbWriter arb;
  arb.Model("map/smp03/smp03.it3", "-", 0, 0, 0).MapInfo(info).Shadow(16.0f, 200.0f).Fog(0, {});
  arb.MotionScripts({"chr/e0103.mtd", "chr/e0950.mtd", "chr/b000.mtd"});
  arb.PointLights(0x808080).Objects({Monster(kGolem, "golem", kCx, kCy, 0, std::string("system:") + kSampleBossDeathEvent),
                                     Monster(kBeetle, "beetle", kCx - 8, kCy + 6, 180, "-"),
                                     Monster(kWisp, "wisp", kCx + 8, kCy + 6, 180, "-")});
  arb.Arrival("system:smp03").End();
  return arb.Bytes();
}

// The spark: a bright quad that grows and fades; the aura: a slow ring.
ByteVector ArenaEffects() {
  EfxDefWriter spark(kSparkEffect);
  spark.Base({.type = 1, .drawList = 2, .blend = 1, .length = 16});
  spark.Name("TEX_", kSampleEfxTexture);
  spark.Track("COL_", {1}, {{.frame = 0, .value = {1, 0.9f, 0.6f, 1}}, {.frame = 16, .value = {1, 0.6f, 0.2f, 0}}});
  spark.Track("SIZ2", {1}, {{.frame = 0, .value = {1, 1, 1, 1}}, {.frame = 16, .value = {2.5f, 2.5f, 2.5f, 1}}});
  EfxDefWriter aura(kAuraEffect);
  aura.OldBase({.type = 2, .drawList = 0, .columns = 16, .rows = 1, .length = 20});
  aura.Name("TEX_", kSampleEfxTexture).Vector("ROT_", {0, 0, 6, 0});
  aura.Track("COL_", {1}, {{.frame = 0, .value = {0.4f, 0.7f, 1, 0.8f}}, {.frame = 20, .value = {0.4f, 0.7f, 1, 0}}});
  return EfxFileOf({spark.Bytes(), aura.Bytes()});
}

}  // namespace

std::vector<uint8_t> SampleRuleTable(int16_t restTime, int16_t cooldown, bool callsForHelp) {
  constexpr int8_t kOwnCondition = 19;
  AiRule approach;
  approach.minDistance = 2.5f;
  approach.opcode = 43;
  approach.parameter = 60;
  approach.args[0] = ExprCode().Float(2.0f).End().bytes;  // stop this near
  AiRule attack;
  attack.maxDistance = 2.5f;
  attack.opcode = 1;
  attack.restTime = restTime;
  attack.cooldown = cooldown;
  attack.nextOnFire = 1;  // chained rule 0, record 8
  AiRule retreat;
  retreat.opcode = 46;
  retreat.parameter = 20;
  retreat.args[0] = ExprCode().Float(4.0f).End().bytes;
  ScriptAiWriter writer;
  writer.Targeting(1).Rule(0, approach).Rule(1, attack).Rule(8, retreat);
  if (callsForHelp) {
    AiRule call;
    call.selfCondition = kOwnCondition;
    call.opcode = 1;
    writer.Rule(2, call);
  }
  return writer.Bytes();
}

std::string SampleBossDeathStatements() {
  // The event holds the field as events do (which lets the golem go as the
  // boss: its gauge goes); the fall plays out; the screen fades to black,
  // under which the body leaves play and the flags and the reward are set;
  // the screen comes back, the field is let go and the victory stands over
  // the leader's head.
  return "SetStopFlag(int:311) Wait(int:60) FadeOut(int:0, int:30) WaitFade() "
         "SetChrPos(\"golem\", -100000.0, 0.0, 0.0) SetFlag(int:" + std::to_string(kSampleBossFlags[0]) +
         ", int:1) SetFlag(int:" + std::to_string(kSampleBossFlags[1]) + ", int:1) GetItem(int:" +
         std::to_string(kSampleBossCoin) + ", int:1) FadeIn(int:0, int:30) WaitFade() ResetStopFlag(int:311) "
         "BtlPopup(\"PLAYER1\", \"Victory!\")";
}

std::string SampleArenaArrivalStatements() {
  constexpr uint16_t kFlagOp = 31;
  std::string fallen;  // FLAG[610] as compiled code: the generator has no expression compiler
  char digits[3];
  const ExprCode code = ExprCode().Int(kSampleBossFlags[0]).Op(kFlagOp).End();
  for (const uint8_t b : code.bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    fallen += digits;
  }
  return "SetPlaceName(\"Arena\") if (code:" + fallen + ") { SetChrPos(\"golem\", -100000.0, 0.0, 0.0) }";
}

std::string SampleArenaDefines() {
  std::string text;
  for (const ArenaKind* kind : {&kBeetle, &kWisp, &kGolem}) {
    char line[64];
    std::snprintf(line, sizeof line, "#define %s 0x%x\r\n", kind->name, static_cast<unsigned>(kind->typeCode));
    text += line;
  }
  return text;
}

void AddSampleArenaStatusRows(TableRows* rows) {
  if (rows->empty()) return;
  // The status table's own columns, then the life, strength and guard the
  // arena's kinds have and the first ones lack (0: the least the game
  // allows).
  const std::vector<std::string> added = {"HPMIN", "HPMAX", "STRMIN", "STRMAX", "DEFMIN", "DEFMAX"};
  const size_t columns = (*rows)[0].size();
  (*rows)[0].insert((*rows)[0].end(), added.begin(), added.end());
  const std::vector<std::string> first = (*rows)[1];
  for (const ArenaKind* kind : {&kBeetle, &kWisp, &kGolem}) {
    std::vector<std::string> row(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(columns));
    row[0] = kind->name;
    row[1] = kind->title;
    const bool boss = kind->typeCode == kGolem.typeCode;
    row[2] = boss ? "5" : "3";  // level
    // No swoon gauge for the ordinary kinds, as the slime; the boss swoons.
    row[18] = boss ? "100" : "0";
    row[23] = kind->money;
    row[24] = "";  // the rule file is named as the kind
    row.insert(row.end(), {kind->hp, kind->hp, "1", "1", "0", "0"});
    rows->push_back(std::move(row));
  }
}

bool WriteSampleArena(const std::string& folder) {
  EntrySpec arrive{.name = "arrive",
                   .centre = {kSampleArenaArrival[0], kSampleArenaArrival[1], kCz},
                   .angle = 3.14159265f};
  EntrySpec exit{.name = "to_smp02", .centre = {kCx, kY0 + 0.8f, kCz}, .halfX = 4, .halfY = 0.6f, .height = 3,
                 .targetMap = "smp02", .targetEntry = 0};
  for (const ArenaKind* kind : {&kBeetle, &kWisp, &kGolem})
    if (!WriteKind(folder, *kind)) return false;
  return WriteSampleFile(folder, "smp_arena.itp", ArenaStones()) &&
         WriteSampleFile(folder, "map/smp03/smp03.it3", ArenaModel()) &&
         WriteSampleFileInEachLanguage(folder, "map/smp03/smp03.arb", ArenaArrangement()) &&
         WriteSampleFile(folder, "map/entry/smp03.ent", EntFile({arrive, exit})) &&
         WriteSampleFile(folder, "map/smp03/smp03.evb", EvbFile({})) &&
         WriteSampleFile(folder, "text/e0103.sab", SampleRuleTable(40, 60, true)) &&
         WriteSampleFile(folder, "text/e0950.sab", SampleRuleTable(40, 60, false)) &&
         WriteSampleFile(folder, "efx/arena.ite", ArenaEffects());
}
