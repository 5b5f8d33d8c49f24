// What a person sees of the generated sample data: the font draws the
// project's name and the Japanese system texts in letter shapes, with the
// fallback square only for characters it lacks; the title's icon sheet
// carries each menu word in its label strip; each menu button shows its own
// caption; the title's model lies inside the title camera's view; the
// arena's kinds and every screen opened from play are made as their own
// classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/mesh_obj.h"
#include "chardef/object_set.h"
#include "combat/script_ai.h"
#include "enemy/boss1/mons_b000.h"
#include "enemy/core/monster.h"
#include "enemy/enemies/enemies.h"
#include "field/motion_scr.h"
#include "field/map_menu.h"
#include "menu/diary_menu.h"
#include "menu/equip_menu.h"
#include "menu/item_menu.h"
#include "menu/memory_menu.h"
#include "menu/quest_board.h"
#include "menu/shop_buy.h"
#include "menu/shop_menu.h"
#include "menu/shop_sell.h"
#include "menu/shop_temper.h"
#include "menu/skill_menu.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "render/font2.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "shell/title.h"
#include "tests/actor/status_entries.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/shell/model_draws.h"
#include "tests/shell/scene_fixture.h"
#include "tests/support/chardef_writer.h"
#include "tests/support/font_release.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/sample_folder.h"
#include "tests/support/sample_screens.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texture_writer.h"
#include "tests/support/core_fixture.h"
#include "tests/support/test_lang_path.h"
#include "core/table/csv_table.h"
#include "core/table/text_db.h"
#include "ui/key_config_menu.h"
#include "ui/menu_factory.h"
#include "ui/menu_window.h"
#include "ui/option_menus.h"
#include "ui/window_pool.h"

namespace {

class SampleTextureTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    ASSERT_FALSE(SampleDataFolder().empty());
    gs->can_draw = 1;
    DrawMask = kDrawCue0Open;
    Settle();
  }
  void TearDown() override {
    ReleaseFont2(font);
    DrawMask = 0;
    TextureTest::TearDown();
  }

  static std::string Sample(const std::string& relative) { return SampleDataFolder() + "/" + relative; }

  // The alpha of every texel of a texture, row after row.
  std::vector<uint8_t> Alphas(TexSlot slot) {
    const std::vector<uint8_t> rgba = Rgba8(slot);
    std::vector<uint8_t> alpha;
    for (size_t i = 3; i < rgba.size(); i += 4) alpha.push_back(rgba[i]);
    return alpha;
  }

  Font2 font{};
};

// A glyph as the cache texture holds it: how many texels it inks, and
// whether they are exactly the outline of a box, as the fallback square's.
struct Ink {
  int texels = 0;
  bool square = false;
};

Ink InkBetween(const std::vector<uint8_t>& alpha, int width, int height, int x0, int x1) {
  Ink ink;
  int left = x1, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = x0; x < x1; ++x)
      if (alpha[static_cast<size_t>(y * width + x)] != 0) {
        ++ink.texels;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (ink.texels == 0) return ink;
  const auto inked = [&](int x, int y) { return alpha[static_cast<size_t>(y * width + x)] != 0; };
  ink.square = right - left >= 2 && bottom - top >= 2;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const bool edge = x == left || x == right || y == top || y == bottom;
      ink.square = ink.square && inked(x, y) == edge;
    }
  return ink;
}

// Each text drawn through the glyph cache with the sample data's font: every
// character inks its own span of the run, and none is the fallback square,
// while a character the font lacks is.
TEST_F(SampleTextureTest, TheFontDrawsTheNameAndTheJapaneseTextsInLetterShapes) {
  ASSERT_TRUE(Font2Init(&font, gs.get(), 8, Sample("lang/en/system/font.itf").c_str(), nullptr, nullptr));
  const int base = font.header[0];
  ASSERT_EQ(base, 24);
  const struct {
    std::string text;   // Shift-JIS
    std::vector<int> ends;  // byte after each character
    bool squares;       // every character is the fallback square
  } cases[] = {
      {"Quilmarion", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
      {"\x83\x76\x83\x8C\x83\x43\x8E\x9E\x8A\xD4", {2, 4, 6, 8, 10}, false},  // プレイ時間
      {"\x83\x43\x81\x5B\x83\x57\x81\x5B", {2, 4, 6, 8}, false},               // イージー
      {"\x83\x6D\x81\x5B\x83\x7D\x83\x8B", {2, 4, 6, 8}, false},               // ノーマル
      {"\x83\x6E\x81\x5B\x83\x68", {2, 4, 6}, false},                           // ハード
      {"\x83\x69\x83\x43\x83\x67\x83\x81\x83\x41", {2, 4, 6, 8, 10}, false},   // ナイトメア
      {"\x82\x4F\x82\x57\x82\x58", {2, 4, 6}, false},  // ０８９, the splash frame's full-width digits
      {"\x82\xA0\x82\xA2", {2, 4}, true},                                       // あい: not in the font
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ReleaseFont2(font);
    ASSERT_TRUE(Font2Init(&font, gs.get(), 8, Sample("lang/en/system/font.itf").c_str(), nullptr, nullptr));
    ASSERT_GT(Font2DrawSjis(&font, 0, 0, c.text.c_str(), 0x00FFFFFF, 0.0f, 1.0f, float(base), 1.0f, 0), 0);
    const TexSlot slot = font.cells[0].texture;
    const int width = Record(slot).width, height = Record(slot).height;
    const std::vector<uint8_t> alpha = Alphas(slot);
    // At the base size a character's span is its advance in texels.
    int pen = 0;
    for (size_t i = 0; i < c.ends.size(); ++i) {
      const int next = Font2MeasureSjis(&font, c.text.substr(0, size_t(c.ends[i])).c_str(), float(base), nullptr,
                                        nullptr, nullptr, 1.0f);
      const Ink ink = InkBetween(alpha, width, height, pen, next);
      EXPECT_GT(ink.texels, 0) << "character " << i << " draws nothing";
      EXPECT_EQ(ink.square, c.squares) << "character " << i;
      pen = next;
    }
  }
}

// The label strips of the title's icon sheet, read back through the texture
// manager: in each (the chosen form left, the other right) the ink falls
// into one group of columns per letter of its word, all of it on the part
// of the label the screen shows. The menus stand at x = 358 of the 480
// units across, a label 128 units wide over its 256 texels; an entry not
// chosen stands 8 further right: 244 and 228 texels of it are seen.
TEST_F(SampleTextureTest, EachTitleLabelCarriesItsWord) {
  const TexSlot sheet = tex->LoadFile(Sample("system/ti_icon.itp").c_str(), 0, 0);
  ASSERT_GE(sheet, 0);
  const int width = Record(sheet).width, height = Record(sheet).height;
  const std::vector<uint8_t> alpha = Alphas(sheet);
  // The v at which the title draws each label, 0.0625 high.
  const struct {
    float v;
    const char* word;
  } labels[] = {{0.125f, "New Game"}, {0.1875f, "Continue"}, {0.5f, "Quit"},      {0.25f, "Easy"},
                {0.3125f, "Normal"},   {0.375f, "Hard"},       {0.4375f, "Nightmare"}};
  for (const auto& label : labels) {
    for (const float u : {0.0f, 0.5f}) {
      SCOPED_TRACE(std::string(label.word) + (u == 0.0f ? " chosen" : " other"));
      const int x0 = int(u * float(width)), x1 = int((u + 0.5f) * float(width));
      const int y0 = int(label.v * float(height)), y1 = int((label.v + 0.0625f) * float(height));
      int groups = 0, last_inked = -1;
      bool in_letter = false;
      for (int x = x0; x < x1; ++x) {
        bool inked = false;
        for (int y = y0; y < y1; ++y) inked = inked || alpha[static_cast<size_t>(y * width + x)] != 0;
        if (inked && !in_letter) ++groups;
        if (inked) last_inked = x - x0;
        in_letter = inked;
      }
      const std::string word = label.word;
      const auto letters = std::count_if(word.begin(), word.end(), [](char c) { return c != ' '; });
      EXPECT_EQ(groups, letters);
      EXPECT_LT(last_inked, u == 0.0f ? 244 : 228) << "the word runs off the screen's right edge";
    }
  }
  tex->Release(sheet, 0);
}

// Every select button of the sample's camp, party, system and option
// screens shows a plate of its own with its word on it: the texel rectangle
// its layout row cuts from "menu_mt2" holds the plate's gold and the word's
// dark ink, and no two buttons of a screen share it.
TEST_F(SampleTextureTest, EachMenuButtonShowsItsOwnCaption) {
  CsvTable table;
  ASSERT_EQ(table.LoadBinary(Sample("lang/en/text/menudef.tbb").c_str(), kCsvFront), 1);
  const TexSlot sheet = tex->LoadFile(Sample("lang/en/system/menu_mt2.itp").c_str(), 0, 0);
  ASSERT_GE(sheet, 0);
  const int width = Record(sheet).width;
  const std::vector<uint8_t> rgba = Rgba8(sheet);
  int32_t columns = 0, rows = 0;
  table.GetSize(&columns, &rows);
  std::map<std::string, std::set<std::pair<int32_t, int32_t>>> plates;
  std::string block;
  for (int32_t row = 0; row < rows; ++row) {
    const std::string keyword = table.GetCell(0, row);
    if (keyword == "[MENU]") block = table.GetCell(1, row);
    if (keyword != "SELECTBUTTON") continue;
    SCOPED_TRACE(block + " " + table.GetCell(1, row));
    EXPECT_STREQ(table.GetCell(2, row), "mt2");
    const int32_t u = table.GetInt(7, row), v = table.GetInt(8, row);
    const int32_t w = table.GetInt(9, row), h = table.GetInt(10, row);
    int gold = 0, ink = 0;
    for (int32_t y = v; y < v + h; ++y)
      for (int32_t x = u; x < u + w; ++x) {
        const uint8_t* p = &rgba[static_cast<size_t>(y * width + x) * 4];
        if (p[3] != 255) continue;
        if (p[0] > 180 && p[1] > 150 && p[2] < 120) ++gold;
        if (p[0] < 80 && p[1] < 60 && p[2] < 40) ++ink;
      }
    EXPECT_GT(gold, w * h / 2) << "the plate";
    EXPECT_GT(ink, 40) << "the word";
    EXPECT_TRUE(plates[block].insert({u, v}).second) << "a plate another button of the screen shows";
  }
  for (const char* screen : {"CAMPMENU", "PARTYCHARAMENU", "SYSTEMMENU", "SOUNDOPTMENU", "EXOPTIONMENU"})
    EXPECT_FALSE(plates[screen].empty()) << screen;
  table.Release();
  tex->Release(sheet, 0);
}

class SampleTitleTest : public SceneTest {};

// Every drawable node of the title model, drawn by the title with the world,
// view and projection its vertex stage receives, lies inside the screen and
// covers a part of it that can be seen.
TEST_F(SampleTitleTest, TheTitleModelLiesInsideTheCamerasView) {
  for (int i = 0; i < 5 && game->title == nullptr; ++i) Frame();
  ASSERT_NE(game->title, nullptr);
  TitleState& t = *game->title;
  t.fade = 255.0f;
  GraphicSystem& gs = global->kernel;
  ASSERT_EQ(gs.PumpMessages(), 1);
  gs.SetRenderState(24, 0, 0);
  const int32_t mark = gs.cues.cue[gs.current_cue].write;
  game->TitleDraw();
  VertexConstantReader reader;
  const auto nodes = NodesByVertexBuffer(t.model);
  std::vector<std::string> seen;
  for (const VertexConstantReader::Draw& d : reader.Read(gs, gs.current_cue, mark)) {
    const auto found = nodes.find(d.vertex_buffer);
    if (found == nodes.end()) continue;
    const ModelNode& node = *found->second;
    SCOPED_TRACE(node.m_name);
    seen.push_back(node.m_name);
    ASSERT_EQ(d.reg[0].size(), 48u);
    // Rows of world, view and projection; a point is a row vector.
    const auto times = [](const std::array<float, 4>& p, const float* m) {
      std::array<float, 4> out{};
      for (int c = 0; c < 4; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
      return out;
    };
    const MeshCorners& box = node.m_mesh->corners[0];
    float left = 2.0f, right = -2.0f, bottom = 2.0f, top = -2.0f;
    for (int corner = 0; corner < 8; ++corner) {
      std::array<float, 4> p = {(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                                (corner & 4) ? box.max[2] : box.min[2], 1.0f};
      for (int m = 0; m < 3; ++m) p = times(p, d.reg[0].data() + 16 * m);
      ASSERT_GT(p[3], 0.0f) << "behind the camera";
      left = std::min(left, p[0] / p[3]);
      right = std::max(right, p[0] / p[3]);
      bottom = std::min(bottom, p[1] / p[3]);
      top = std::max(top, p[1] / p[3]);
    }
    EXPECT_GE(left, -1.0f);
    EXPECT_LE(right, 1.0f);
    EXPECT_GE(bottom, -1.0f);
    EXPECT_LE(top, 1.0f);
    EXPECT_GT(right - left, 0.1f) << "a sliver, or every vertex on one point";
    EXPECT_GT(top - bottom, 0.1f);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"logo", "emblem", "figure"}));
}

// The program started on the sample data: the player-character table has
// read the party's definition file.
class SampleCharacterTest : public SceneTest {
protected:
  const ObjectSetTable& Kinds() const { return game->objectSets; }
  int32_t KindsHeld() const {
    int32_t n = 0;
    for (const ObjectSet& s : Kinds().sets) n += s.kindName[0] != '\0' ? 1 : 0;
    return n;
  }
};

TEST_F(SampleCharacterTest, ThePartyCharacterFindsItsKindInTheDefinitionFile) {
  const int32_t file = game->FindCharSet("pc01");
  ASSERT_GE(file, 0) << "read with the player-character table";
  EXPECT_EQ(static_cast<const CMotionScr*>(MotionScrPool.items[file])->state, kMotionScrBinary);
  EXPECT_EQ(KindsHeld(), 0) << "no kind is made before a character asks";

  ASSERT_NE(AddStatusEntry("pc01", 1, 100.0f), nullptr);
  GameMain* scene = CreateGameMain(game, 1, 1);
  ASSERT_NE(scene, nullptr);
  for (const int32_t member : {-1, 0}) {
    SCOPED_TRACE(member);
    scene->LoadPartyCharacter(member, 0);
    const CCharMgr* c = game->partyChars.entries[0].character;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(game->ControlledCharacter, c);
    EXPECT_EQ(c->motion.charSetIndex, file);
    const int32_t kind = c->motion.objectSetIndex;
    ASSERT_GE(kind, 0);
    EXPECT_STREQ(Kinds().sets[kind].fileName, "pc01");
    EXPECT_STREQ(Kinds().sets[kind].kindName, "pc01");
    EXPECT_EQ(Kinds().sets[kind].refCount, 1) << "the rebuilt character gave back its old hold";
    EXPECT_EQ(KindsHeld(), 1);
    for (const char* name : {"ANI_WAIT", "ANI_WALK", "ANI_RUN", "ANI_ATK0", "ANI_DAMAGE", "ANI_DEAD", "ANI_STEP_F",
                             "ANI_STEP_B", "ANI_GUARD"})
      EXPECT_GE(game->objectSets.FindAnimeSet(kind, name), 0) << name;
    EXPECT_EQ(game->objectSets.FindMotionSet(kind, "ANI_WAIT"), 0);
  }
}

// A map's monster file read from the sample data: its kind holds the nine
// animations (the fall's end lying still among them), the monster's face picture and its model, whose "body" is a
// targetable hit sphere of bounding radius 1.2.
TEST_F(SampleCharacterTest, TheMonsterFileGivesItsKindAndFacePicture) {
  CMotionScr f;
  ASSERT_EQ(f.Init(game), 1);
  ASSERT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/e0101.mtd")), kMotionScrBinary);
  const int32_t kind = f.CreateObjectSet("e0101");
  ASSERT_GE(kind, 0);
  const ObjectSet& k = Kinds().sets[kind];
  ASSERT_EQ(k.animCount, 9);
  for (const char* name : {"ANI_ATK1", "ANI_KNOCKDOWN", "ANI_DEAD2"}) EXPECT_GE(game->objectSets.FindAnimeSet(kind, name), 0) << name;
  ASSERT_NE(k.model, nullptr);
  const ModelNode* body = FindModelNode(k.model, "body", 0);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->m_attr & 0x500u, 0x500u);
  EXPECT_FLOAT_EQ(body->m_bsphere.w, 1.2f);
  int32_t first = 0, last = 0;
  ASSERT_EQ(game->objectSets.GetMotionSetFrames(kind, game->objectSets.FindMotionSet(kind, "ANI_DEAD"), &first, &last), 1);
  EXPECT_EQ(first, 150);
  EXPECT_EQ(last, 179);
  ASSERT_GE(k.faceTexture, 0);
  EXPECT_STREQ(global->tex_mgr.names_[k.faceTexture], "f_e0101");
  game->objectSets.FreeAll();
  f.Release();
}

// The sample monster placed by name: its status row and script-AI file make
// it, with its settings and its one rule; a second one comes from the cache.
TEST_F(SampleCharacterTest, TheMonsterKindIsMadeFromItsStatusRowAndScriptAiFile) {
  CCharMgr* first = ScriptAiLoad("e0101");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->typeCode, 0x100001);
  EXPECT_NE(dynamic_cast<CMonsSAI*>(first), nullptr) << "a rule-table monster";
  EXPECT_STREQ(first->displayName, "Red Slime");
  EXPECT_EQ(first->status.level, 3);
  EXPECT_EQ(first->motion.maxSpeed, 1.5f);
  EXPECT_EQ(first->motion.reactionDistance, 24.0f);
  EXPECT_EQ(first->drops[0].kind, 134);
  EXPECT_EQ(first->ai.settings.ruleMode, 0);
  EXPECT_EQ(first->ai.settings.targeting, 1);
  ASSERT_NE(first->ai.rules, nullptr);
  const auto* rules = first->ai.rules;
  // Approach from beyond 2.5, attack within it, then the chained retreat.
  EXPECT_EQ(rules[0].opcode, 43);
  EXPECT_EQ(rules[0].minDistance, 2.5f);
  EXPECT_EQ(rules[1].opcode, 1);
  EXPECT_EQ(rules[1].maxDistance, 2.5f);
  EXPECT_EQ(rules[1].restTime, 30);
  EXPECT_EQ(rules[1].nextOnFire, 1);
  EXPECT_EQ(rules[8].opcode, 46);
  EXPECT_EQ(rules[2].opcode, 0) << "two main rules only";

  CCharMgr* second = ScriptAiLoad("E0101");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ai.rules, first->ai.rules);
  EXPECT_EQ(second->typeCode, 0x100001);
  EXPECT_EQ(second->motion.maxSpeed, 1.5f);
  const StatusMgrEntry* entry = FindStatusMgrEntry("e0101");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->useCount, 2u);
  delete second;
  delete first;
  FreeAllStatusMgrEntries();
}

// The arena's kinds placed by name: each status row makes the class of its
// type code with its title and level; the two ordinary kinds read their
// rule files (the beetle's third rule is its call for help), while the boss
// plans in code and has none.
TEST_F(SampleCharacterTest, TheArenaKindsAreMadeAsTheirOwnClasses) {
  const struct {
    const char* name;
    int32_t typeCode;
    const char* title;
    int32_t level;
    int8_t thirdRuleCondition;  // -1: no rule table
  } cases[] = {{"e0103", 0x10000c, "Horn Beetle", 3, 19},
               {"e0950", 0x100034, "Blue Wisp", 3, 0},
               {"b000", 0x100081, "Arena Golem", 5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCharMgr* kind = ScriptAiLoad(c.name);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->typeCode, c.typeCode);
    EXPECT_STREQ(kind->displayName, c.title);
    EXPECT_EQ(kind->status.level, c.level);
    const bool madeAsItsClass = c.typeCode == 0x10000c   ? dynamic_cast<CMonsE0103*>(kind) != nullptr
                                : c.typeCode == 0x100034 ? dynamic_cast<CMonsE0950*>(kind) != nullptr
                                                         : dynamic_cast<CMonsB000*>(kind) != nullptr;
    EXPECT_TRUE(madeAsItsClass);
    if (c.thirdRuleCondition < 0) {
      EXPECT_EQ(kind->ai.rules, nullptr);
    } else {
      ASSERT_NE(kind->ai.rules, nullptr);
      EXPECT_EQ(kind->ai.rules[0].opcode, 43);
      EXPECT_EQ(kind->ai.rules[2].selfCondition, c.thirdRuleCondition);
    }
    delete kind;
  }
  FreeAllStatusMgrEntries();
}

// The kind face picture of a monster ("e") or boss ("b") file is
// "chr/enemy/<name>/f_<name>.itp", else the same file in the folder of the
// name's first four characters; files of other letters, upper case
// included, and files with neither picture have none. Pictures in the
// whole name's folder are 64 wide, those in the four-letter folder 32.
TEST_F(SampleCharacterTest, MonsterAndBossKindsTakeTheirFacePictureFromEitherFolder) {
  const auto picture = [](int side) {
    ItpSpec spec;
    spec.word = ItpWord(kItpKind32, false, 0);
    spec.width = spec.height = side;
    spec.pixels.assign(static_cast<size_t>(side * side * 4), 0x80);
    return WriteItp(spec);
  };
  TempDir dir;
  dir.Write("chr/enemy/e0101/f_e0101.itp", picture(64));
  dir.Write("chr/enemy/b020/f_b0202.itp", picture(32));
  dir.Write("chr/enemy/e0303/f_e0303.itp", picture(64));
  dir.Write("chr/enemy/e030/f_e0303.itp", picture(32));
  for (const char* other : {"E0404", "x0505"}) {
    const std::string name = other;
    dir.Write("chr/enemy/" + name + "/f_" + name + ".itp", picture(64));
    dir.Write("chr/enemy/" + name.substr(0, 4) + "/f_" + name + ".itp", picture(32));
  }
  ASSERT_TRUE(GetPathRing().SetBaseFolder(dir.Path().c_str()));
  const std::vector<uint8_t> bytes = CharDefBinary({CharDefBinarySection("k").Set({{"ANI_WAIT", 0, 1}})});
  const struct {
    const char* file;
    int width;  // of the picture taken; 0 none
  } cases[] = {{"e0101", 64}, {"b0202", 32}, {"e0303", 64}, {"E0404", 0}, {"x0505", 0}, {"e0909", 0}, {"b0909", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CMotionScr f{};
    std::strcpy(f.name, c.file);
    f.game = game;
    f.store = &game->scriptText;
    f.objectSets = &game->objectSets;
    f.buffer = const_cast<uint8_t*>(bytes.data());
    f.bufferLength = static_cast<uint32_t>(bytes.size());
    f.state = kMotionScrBinary;
    f.puncSet = -1;
    const int32_t kind = f.CreateObjectSet("k");
    ASSERT_GE(kind, 0);
    const int32_t face = Kinds().sets[kind].faceTexture;
    if (c.width == 0) {
      EXPECT_EQ(face, -1);
    } else {
      ASSERT_GE(face, 0);
      EXPECT_EQ(global->tex_mgr.GetWidth(face), c.width);
    }
    EXPECT_EQ(Kinds().sets[kind].motionCount, 1) << "the kind is made either way";
    game->objectSets.FreeAll();
  }
  GetPathRing().SetBaseFolder(Data().c_str());
}


// Every screen the game opens by block name from play is built from the
// sample's layout table as the class of its own, with the parts its code
// looks for.
using SampleScreensTest = SceneTest;

template <class T>
bool MadeAs(CKrQuiWindowBase* w) {
  return dynamic_cast<T*>(w) != nullptr;
}

TEST_F(SampleScreensTest, EachScreenIsMadeAsItsClassWithThePartsItLooksFor) {
  const struct {
    const char* block;
    bool (*madeAs)(CKrQuiWindowBase*);
    std::vector<const char*> parts;
  } cases[] = {
      {"EQUIPMENU", &MadeAs<CKrQuiEquipMenu>,
       {"WEAPONBTN", "ARMORBTN", "ACC1BTN", "ACC2BTN", "EQUIPITEMLIST", "CHARASTATUS", "HELPBELT"}},
      {"SKILLMENU", &MadeAs<CKrQuiSkillMenu>, {"SKILLLIST", "EQUIPEDSKILL", "CHARASTATUS", "SKILLINFO"}},
      {"ITEMMENUTOP", &MadeAs<CKrQuiItemMenuTop>, {"INVENTORY", "ITEMLIST", "TAB", "HELPBELT", "ITEMCAPTION"}},
      {"DIARYTOPMENU", &MadeAs<CKrQuiDiaryTopMenu>, {"TAB", "STORY", "QUEST", "MONSTER", "MATERIAL", "MANUAL", "RECORD"}},
      {"MEMORYMENU", &MadeAs<CKrQuiMemoryMenu>, {"TAB", "MEMORYLIST", "BOSSLIST", "EXITBTN"}},
      {"SHOPTOPMENU", &MadeAs<CKrQuiShopTopMenu>, {"BUYBTN", "SELLBTN", "TEMPERBTN", "ACREATEBTN", "EXCHANGEBTN"}},
      {"SHOPBUYMENU", &MadeAs<CKrQuiShopBuyMenu>, {"BUYMENU", "MONEY", "ITEMCAPTION"}},
      {"SHOPSELLMENU", &MadeAs<CKrQuiShopSellMenu>, {"SELLMENU", "MONEY"}},
      {"SHOPTEMPERMENU", &MadeAs<CKrQuiShopTemperMenu>,
       {"TEMPERMENU", "SELITEMBTN", "SELMATBTN", "RESULTITEMBTN", "MONEY"}},
      {"SHOPAMIXMENU", &MadeAs<CKrQuiShopMixMenu>, {"MIXMENU", "MONEY"}},
      {"BOARDMENU", &MadeAs<CKrQuiBoardMenu>, {"BOARDLIST", "BCONTENTS", "EXITBTN"}},
      {"KEYCONFIGMENU", &MadeAs<CKrQuiKeyConfigMenu>, {"KEYCONFIGLIST", "DEFAULTBTN", "EXITBTN", "CATEGORYTEXT"}},
      {"MAPMENU", &MadeAs<CKrQuiMapMenu>, {"TAB", "EXITBTN", "NOWPOSNAME", "WARPHELP"}},
  };
  ASSERT_EQ(std::size(cases), std::size(kSampleScreenBlocks));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_NE(std::find_if(std::begin(kSampleScreenBlocks), std::end(kSampleScreenBlocks),
                           [&](const char* b) { return std::strcmp(b, c.block) == 0; }),
              std::end(kSampleScreenBlocks));
    CKrQuiWindowBase* screen = CreateMenuWindow(&game->menuLayout, c.block, 0.0f, 0.0f, game->text, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(c.madeAs(screen));
    for (const char* part : c.parts) EXPECT_NE(screen->FindByName(part, 0), nullptr) << part;
    WindowDestroyAll();
  }
}

// Every text the sample's system menu, sound options and extra options show
// is a word in both languages: the help lines, the questions and their
// default answers, each extra option's name, help and values, as the menus'
// own tables name them.
using SampleTextsTest = CoreTest;

TEST_F(SampleTextsTest, TheSystemAndOptionMenusShowWords) {
  ASSERT_FALSE(SampleDataFolder().empty());
  std::vector<int32_t> ids = {40, 41, 135, 136, 137, 138, 139, 140, 141, 165, 166, 185, 186,
                              142, 143, 144, 145, 146, 147, 167, 168, 170, 171, 423};
  for (const ExOptionRow& row : ExOptionTable) {
    ids.push_back(row.nameText);
    ids.push_back(row.helpText);
    for (int32_t value : row.values) {
      if (value < 0) break;  // the list's end
      ids.push_back(value);
    }
  }
  ids.push_back(267);  // row 20's second help line
  for (const auto& [id, text] : SampleScreenTexts()) ids.push_back(id);
  for (const char* language : {"en", "ja"}) {
    TestLangPath lang(SampleDataFolder(), language);
    LoadSystemText(lang);
    for (int32_t id : ids) {
      SCOPED_TRACE(::testing::Message() << language << " text " << id);
      const std::string text = GetText(id);
      EXPECT_GE(text.size(), 2u);
      EXPECT_NE(text, "???");
      EXPECT_EQ(text.find("Option text"), std::string::npos);
      EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
    }
  }
  FreeTextDbs();
}

}  // namespace
