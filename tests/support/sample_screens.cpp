#include "tests/support/sample_screens.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "tests/support/bitmap_font.h"
#include "tests/support/menu_layout_writer.h"
#include "tests/support/sample_files.h"

namespace {

namespace L = LayoutCol;
using Cells = MenuLayoutWriter::Cells;

// Parts of the screens neither look for a window of their name to glide
// from nor are taken over: many rows share their parts' names.
const std::pair<int, std::string> kKeepPlace{L::kTakeOver, "6"};

// A rectangle of the screens' sheet "system/smp_menu.itp", in texels.
struct Region {
  int u, v, width, height;
};
constexpr int kSheetSide = 512;
constexpr Region kRowPlate{0, 0, 400, 72};      // parchment: list rows and item rows
constexpr Region kButtonPlate{0, 80, 256, 56};  // teal: buttons
constexpr Region kGoldPlate{256, 80, 256, 56};  // gold: the focus of a choice
constexpr Region kPanel{0, 144, 256, 256};      // dark blue: panes and backgrounds
constexpr Region kCell{256, 144, 96, 96};       // the inventory's cells
constexpr Region kTab{352, 144, 96, 40};        // tabs and arrows
constexpr Region kPane{448, 144, 64, 64};       // lighter blue: panes on a screen
constexpr Region kDarkRow{0, 400, 400, 72};     // slate: item and skill rows, under white words
constexpr Region kArrowLeft{352, 240, 24, 40};  // the page arrows
constexpr Region kArrowRight{384, 240, 24, 40};
// Item and skill rows: wide enough for the icon at 376 and the count box
// beside it.
constexpr float kRowWidth = 456;
// The gallery's atlases: 1024 x 512, six columns of 168-texel tiles.
constexpr int kMemoryTile = 168, kAtlasWidth = 1024, kAtlasHeight = 512;
// The member's status pane: its level stands 300 in from the left.
constexpr float kStatusWidth = 370;
// The shop's money panel: its sums end by 250.
constexpr float kMoneyWidth = 260;

std::string Num(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Builds the screens' blocks: parts of the open block, and the small
// button blocks (a plate and its word) that the buttons refer to, written
// after the screens.
class Screens {
public:
  explicit Screens(MenuLayoutWriter* w) : w_(w) {}

  // A screen or nested block; the whole 960 x 540 screen as its clip.
  void Open(const std::string& name, const std::string& classKey, int focus = 0, float clipRight = 9999,
            float clipBottom = 9999, float clipLeft = -9999, float clipTop = -9999) {
    w_->Menu(name, classKey, clipLeft, clipTop, clipRight, clipBottom, 0, focus);
  }
  void Close() { w_->End(); }

  void Image(const std::string& name, float x, float y, float width, float height, Region r = kPanel) {
    w_->Part("IMAGE", name,
             {kKeepPlace, {L::kTexture, "smp"}, {L::kX, Num(x)}, {L::kY, Num(y)}, {L::kWidth, Num(width)}, {L::kHeight, Num(height)},
              {L::kU, Num(static_cast<float>(r.u))}, {L::kV, Num(static_cast<float>(r.v))},
              {L::kTexWidth, Num(static_cast<float>(r.width))}, {L::kTexHeight, Num(static_cast<float>(r.height))}});
  }
  // The memory atlas's first tile drawn over (0, 0) to (width, height).
  void AtlasTile(const std::string& name, float width, float height) {
    const std::string tile = std::to_string(kMemoryTile);
    w_->Part("IMAGE", name,
             {kKeepPlace, {L::kTexture, "mem"}, {L::kWidth, Num(width)}, {L::kHeight, Num(height)}, {L::kU, "0"},
              {L::kV, "0"}, {L::kTexWidth, tile}, {L::kTexHeight, tile}});
  }
  // A full-screen pane behind a screen with its title.
  void Backdrop(const std::string& title) {
    Image("SMPBACK", 16, 16, 928, 508);
    Text("SMPTITLE", title, 40, 28, 28, "FFF0D890");
  }
  // Words in the menu font; size in the layout's pixels.
  void Text(const std::string& name, const std::string& text, float x, float y, float size = 20,
            const std::string& colour = "FFFFFFFF") {
    w_->Part("TEXT", name,
             {kKeepPlace, {L::kTexture, text}, {L::kX, Num(x)}, {L::kY, Num(y)}, {L::kRotation, colour}, {L::kHitLeft, Num(size)},
              {L::kHitTop, "1"}});
  }
  // A belt: a filled band with its words.
  void Belt(const std::string& name, const std::string& text, float x, float y, float width, float height) {
    w_->Part("BELT", name,
             {kKeepPlace, {L::kTexture, text}, {L::kX, Num(x)}, {L::kY, Num(y)}, {L::kWidth, Num(width)}, {L::kHeight, Num(height)},
              {L::kU, "12"}, {L::kV, Num(height / 2 - 10)}, {L::kFocusEffects, "C0182840"}, {L::kRotation, "FFE0E0E0"},
              {L::kHitLeft, "18"}, {L::kHitTop, "1"}});
  }
  // A nested block; a part id above 0 makes it a choice, hit over its size.
  void Sub(const std::string& name, const std::string& block, float x, float y, float width, float height,
           int partId = 0, int partValue = 0, const std::string& focusEffects = "1") {
    Cells cells = {kKeepPlace, {L::kTexture, block}, {L::kX, Num(x)}, {L::kY, Num(y)}, {L::kWidth, Num(width)},
                   {L::kHeight, Num(height)}, {L::kPartValue, std::to_string(partValue)}};
    if (partId > 0) {
      cells.insert(cells.end(), {{L::kRotation, std::to_string(partId)}, {L::kHitRight, Num(width)},
                                 {L::kHitBottom, Num(height)}, {L::kAnchorX, Num(width / 2)},
                                 {L::kAnchorY, Num(height / 2)}, {L::kFocusEffects, focusEffects}});
    }
    w_->Part("SUBMENU", name, cells);
  }
  // A button with its word: a choice whose block holds the plate and the
  // word, made once per word and size.
  void Button(const std::string& name, int partId, const std::string& word, float x, float y, float width = 160,
              float height = 44, Region plate = kButtonPlate) {
    const std::string block = ButtonBlock(word, width, height, plate);
    Sub(name, block, x, y, width, height, partId);
  }
  // A plain image that is a choice (a select button).
  void Choice(const std::string& name, int partId, float x, float y, float width, float height, Region r = kTab) {
    w_->Part("SELECTBUTTON", name,
             {kKeepPlace, {L::kTexture, "smp"}, {L::kX, Num(x)}, {L::kY, Num(y)}, {L::kWidth, Num(width)}, {L::kHeight, Num(height)},
              {L::kU, Num(static_cast<float>(r.u))}, {L::kV, Num(static_cast<float>(r.v))},
              {L::kTexWidth, Num(static_cast<float>(r.width))}, {L::kTexHeight, Num(static_cast<float>(r.height))},
              {L::kFocusEffects, "1"}, {L::kRotation, std::to_string(partId)}, {L::kHitRight, Num(width)},
              {L::kHitBottom, Num(height)}, {L::kAnchorX, Num(width / 2)}, {L::kAnchorY, Num(height / 2)}});
  }
  // The page arrows of a tab row. The row places the left one's origin 8
  // left of its first tab: the arrow is drawn left of that origin.
  void Arrows(float y) {
    Sub("LBTN", "SMPARROWL", 0, y, 24, 40);
    Image("RBTN", 506, y, 24, 40, kArrowRight);
  }

  // The button blocks, after every screen.
  void Finish() {
    for (const auto& [block, b] : buttons_) {
      w_->Menu(block, "");
      Image("PLATE", 0, 0, b.width, b.height, b.plate);
      const float size = std::min(22.0f, b.height - 16);
      Text("WORD", b.word, 12, (b.height - size) / 2 - 2, size);
      w_->End();
    }
  }

private:
  struct ButtonLook {
    std::string word;
    float width, height;
    Region plate;
  };
  std::string ButtonBlock(const std::string& word, float width, float height, Region plate) {
    std::string block = "SMPB_";
    for (const char c : word) block += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
    block.append("_").append(Num(width)).append("_").append(Num(height));
    if (plate.u == kGoldPlate.u) block.append("G");
    buttons_.emplace(block, ButtonLook{word, width, height, plate});
    return block;
  }

  MenuLayoutWriter* w_;
  std::map<std::string, ButtonLook> buttons_;
};

// ---- shared parts -------------------------------------------------------------------

// The caption pane, an item row and a skill row, the item list (item or
// skill rows by its part value), the item pane, the member status pane and
// preview, the member selector and the shop's and diary's tab rows.
void SharedBlocks(Screens& s) {
  s.Open("SMPARROWL", "");
  s.Image("ARROW", -32, 0, 24, 40, kArrowLeft);
  s.Close();
  s.Open("SMPCAPTION", "CItemCaption");
  s.Image("PANE", 0, 0, 880, 84, kPane);
  s.Close();
  s.Open("ITEMLISTBTNMENU", "CItemListBtnMenu");
  s.Image("ITEMLISTBTN", 0, 0, kRowWidth, 76, kDarkRow);
  s.Close();
  s.Open("SKILLLISTBTNMENU", "CSkillListBtnMenu");
  s.Image("SKILLLISTBTN", 0, 0, kRowWidth, 76, kDarkRow);
  s.Close();
  // Four rows of 82 show at once.
  s.Open("SMPITEMLIST", "CItemList", 1, kRowWidth + 4, 328, -60, 0);
  s.Close();
  // The item's name, strength and guard, then its eight attributes in two
  // rows of four.
  s.Open("SMPITEMINFO", "CItemInfo");
  s.Image("PANE", 0, 0, kStatusWidth, 110, kPane);
  s.Text("ITEMNAME", "", 12, 6, 20, "FFF0D890");
  s.Text("STR", "ATK", 12, 34, 18);
  s.Text("NSTR", "", 70, 34, 18);
  s.Text("DEF", "DEF", 150, 34, 18);
  s.Text("NDEF", "", 208, 34, 18);
  static const char* kAttributes[] = {"ZOKUATK", "ZOKUFRAME", "ZOKUFREEZE", "ZOKUPARA",
                                      "ZOKUPOISON", "ZOKUABS", "ZOKUCRI", "ZOKUSP"};
  for (int i = 0; i < 8; ++i) {
    const float x = 12 + 88 * static_cast<float>(i % 4), y = 62 + 22 * static_cast<float>(i / 4);
    s.Text(kAttributes[i], "", x, y, 14, "FFB0C0E0");
    s.Text(std::string("N") + kAttributes[i], "", x + 56, y, 14);
  }
  s.Close();
  s.Open("SMPCHARASTATUS", "CCharaStatus");
  s.Image("PANE", 0, 0, kStatusWidth, 150, kPane);
  s.Close();
  s.Open("SMPCHARAPREVIEW", "CCharaPreview");
  s.Close();
  s.Open("SMPCHARAVIEW", "CChara2DView");
  s.Close();
  // The member selector: one button per member, laid out by the selector.
  s.Open("SMPCHARASELECT", "CCampCharaSelect");
  static const char* kMembers[] = {"VAROBTN", "BRASKBTN", "SIVELBTN", "GARNBTN", "LUDMERRABTN", "ONELLABTN"};
  static const char* kMemberWords[] = {"Leader", "Mage", "Third", "Fourth", "Fifth", "Sixth"};
  for (int i = 0; i < 6; ++i) s.Button(kMembers[i], 14 + i, kMemberWords[i], 0, 0, 78, 36);
  s.Arrows(0);
  s.Close();
}

// ---- the camp's screens ---------------------------------------------------------------

void EquipScreen(Screens& s) {
  // The slots: four item rows of the member's pieces.
  // The slots: four item rows of the member's pieces, each named on its left.
  s.Open("SMPEQUIPSLOTS", "CEquipItemListMenu", 1);
  static const char* kSlots[] = {"WEAPONBTN", "ARMORBTN", "ACC1BTN", "ACC2BTN"};
  static const char* kSlotWords[] = {"Weapon", "Armour", "Ring 1", "Ring 2"};
  for (int i = 0; i < 4; ++i) {
    s.Text(std::string(kSlots[i]) + "NAME", kSlotWords[i], -64, 82 * static_cast<float>(i) + 28, 14, "FFF0D890");
    s.Sub(kSlots[i], "ITEMLISTBTNMENU", 0, 82 * static_cast<float>(i), kRowWidth, 76, 34 + i, 0, "21");
  }
  s.Close();

  s.Open("EQUIPMENU", "CEquipMenu", 1);
  s.Backdrop("Equipment");
  s.Sub("CHARASELECT", "SMPCHARASELECT", 360, 26, 540, 40);
  s.Button("AUTOEQUIPBTN", 13, "Best gear", 200, 24, 140, 36);
  s.Text("AUTOEQUIPCAPTION", "M: the best weapon and armour", 200, 62, 14, "FFB0C0E0");
  s.Sub("CHARASTATUS", "SMPCHARASTATUS", 40, 80, kStatusWidth, 150);
  s.Belt("HELPBELT", "Choose the piece to change", 40, 238, kStatusWidth, 36);
  s.Sub("CHARAPREVIEW", "SMPCHARAPREVIEW", 40, 280, kStatusWidth, 150);
  s.Sub("EQUIPITEMLIST", "SMPEQUIPSLOTS", 480, 84, kRowWidth, 328);
  s.Sub("ITEMLIST", "SMPITEMLIST", 480, 84, kRowWidth, 328, 0, 0);
  // While a piece is chosen: the one worn, and below it the one in focus.
  s.Sub("EQUIPEDITEM", "ITEMLISTBTNMENU", 40, 238, kRowWidth, 76);
  s.Sub("ITEMINFO", "SMPITEMINFO", 40, 318, kStatusWidth, 110);
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 432, 880, 84);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

void SkillScreen(Screens& s) {
  s.Open("SMPSKILLSLOTS", "CEquipSkillListMenu", 1);
  for (int i = 0; i < 4; ++i)
    s.Sub("EQUIPSKILLBTN" + std::to_string(i + 1), "SKILLLISTBTNMENU", 0, 82 * static_cast<float>(i), kRowWidth, 76,
          108 + i, 0, "21");
  s.Close();
  // The pane draws its four rating bars from 134 down at x 112: its plate
  // starts 104 down, below the chosen skill's row, and holds the bars with
  // their names, the level, the next level and the power beside them.
  s.Open("SMPSKILLINFO", "CSkillInfo");
  s.Image("PANE", 0, 104, kStatusWidth, 114, kPane);
  s.Text("SKILLNAME", "", 12, 108, 18, "FFF0D890");
  static const char* kRatings[] = {"Hit", "Stun", "Range", "Area"};
  for (int k = 0; k < 4; ++k)
    s.Text(std::string("RATING") + std::to_string(k), kRatings[k], 12, 130 + 24 * static_cast<float>(k), 14,
           "FFB0C0E0");
  s.Text("SKILLLEVELLABEL", "Level", 240, 130, 16, "FFB0C0E0");
  s.Text("SKILLLEVEL", "", 296, 130, 16);
  s.Text("SKILLNEXPLABEL", "Next", 240, 154, 16, "FFB0C0E0");
  s.Text("SKILLNEXP", "", 296, 154, 16);
  s.Text("SKILLSPLABEL", "Power", 240, 178, 16, "FFB0C0E0");
  s.Text("SKILLSP", "", 296, 178, 16);
  s.Close();

  s.Open("SKILLMENU", "CSkillMenu", 1);
  s.Backdrop("Skills");
  s.Sub("CHARASELECT", "SMPCHARASELECT", 360, 26, 540, 40);
  s.Sub("CHARASTATUS", "SMPCHARASTATUS", 40, 80, kStatusWidth, 150);
  s.Sub("CHARA2DVIEW", "SMPCHARAVIEW", 40, 240, kStatusWidth, 180);
  s.Sub("EQUIPSKILLLIST", "SMPSKILLSLOTS", 480, 84, kRowWidth, 328);
  s.Sub("SKILLLIST", "SMPITEMLIST", 480, 84, kRowWidth, 328, 0, 1);
  // The chosen skill's row, then the pane's plate below it and a gap above
  // the caption.
  s.Sub("EQUIPEDSKILL", "SKILLLISTBTNMENU", 40, 234, kRowWidth, 76);
  s.Sub("SKILLINFO", "SMPSKILLINFO", 40, 210, kStatusWidth, 218);
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 440, 880, 84);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

void ItemScreen(Screens& s) {
  // The tabs of the three pages.
  s.Open("SMPITEMTABS", "CDiaryTab");
  s.Button("USETAB", 156, "Use", 0, 0, 80, 36);
  s.Button("MAGICTAB", 157, "Magic", 0, 0, 80, 36);
  s.Button("INVTAB", 158, "All", 0, 0, 80, 36);
  s.Arrows(0);
  s.Close();
  // The use page: the usable items, then the member who uses one.
  s.Open("SMPUSEMEMBERS", "CShopCharaList", 1);
  for (int i = 0; i < 6; ++i)
    s.Sub("CHARASTATUS" + std::to_string(i + 1), "SMPCHARASTATUS", 0, 160 * static_cast<float>(i), kStatusWidth, 150,
          112 + i);
  s.Close();
  s.Open("SMPUSEITEM", "CUseItemMenu", 1);
  s.Sub("ITEMLIST", "SMPITEMLIST", 40, 84, kRowWidth, 328, 0, 0);
  s.Sub("CHARALIST", "SMPUSEMEMBERS", 540, 84, kStatusWidth, 320);
  s.Sub("ITEMBTN", "ITEMLISTBTNMENU", 40, 84, kRowWidth, 76);
  s.Belt("HELPBELT", "Choose who uses it", 40, 170, 420, 40);
  s.Close();
  // The magic items: eight buttons.
  s.Open("SMPMAGICBTN", "CMagicItemBtnMenu");
  s.Image("PLATE", 0, 0, 440, 64, kDarkRow);
  s.Close();
  s.Open("SMPMAGICITEM", "CMagicItemMenu", 1);
  for (int i = 0; i < 8; ++i)
    s.Sub("MIBTN" + std::to_string(i + 1), "SMPMAGICBTN", 444 * static_cast<float>(i / 4),
          80 * static_cast<float>(i % 4), 440, 64, 159 + i);
  s.Close();
  // The inventory: the grid of every item, by group.
  s.Open("INVLISTBTNMENU", "CInventoryListBtnMenu");
  s.Image("INVLISTBTN", 0, 0, 96, 96, kCell);
  s.Close();
  s.Open("GROUPINVBTNMENU", "CGroupInvBtnMenu");
  s.Image("PLATE", 0, 0, 880, 32, kRowPlate);
  s.Text("GROUPNAME", "", 12, 4, 20, "FF202020");
  s.Text("GROUPNUM", "", 780, 4, 20, "FF202020");
  s.Close();
  s.Open("SMPINVENTORYGRID", "CInventoryMenu", 1, 880, 352, 0, 0);
  s.Close();
  s.Open("SMPINVENTORY", "CInventoryMenuTop");
  s.Sub("INVENTORYCONT", "SMPINVENTORYGRID", 40, 80, 880, 352);
  s.Close();

  // No cursor of its own: the pages move theirs, PageL and PageR the tabs,
  // Back the exit.
  s.Open("ITEMMENUTOP", "CItemMenuTop");
  s.Backdrop("Items");
  s.Sub("TAB", "SMPITEMTABS", 380, 26, 540, 40);
  s.Sub("USEITEM", "SMPUSEITEM", 0, 0, 960, 540);
  s.Sub("MAGICITEM", "SMPMAGICITEM", 40, 84, 880, 320);
  s.Sub("INVENTORY", "SMPINVENTORY", 0, 0, 960, 540);
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 432, 880, 84);
  s.Button("EXITBTN1", 1, "Back", 800, 476, 120, 40);
  s.Button("EXITBTN2", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

// ---- the shop --------------------------------------------------------------------------

// The shop's parts: the category tabs, the list parts of each service with
// their tabs and lists, the money panel, the quantity drum, the members'
// panels, the owned count and the mixing pane.
void ShopParts(Screens& s) {
  s.Open("SMPSHOPTAB", "CShopTab");
  static const char* kCategories[] = {"TOOLBTN", "WEAPONBTN", "ARMORBTN", "ACCBTN",
                                      "MAGICITEMBTN", "MINERALMATBTN", "BEASTMATBTN", "PLANTMATBTN"};
  static const char* kCategoryWords[] = {"Tools", "Arms", "Armour", "Rings", "Magic", "Ore", "Beast", "Plant"};
  for (int i = 0; i < 8; ++i) s.Button(kCategories[i], 137 + i, kCategoryWords[i], 0, 0, 80, 36);
  s.Arrows(0);
  s.Close();
  const struct {
    const char* block;
    const char* classKey;
  } lists[] = {{"SMPSHOPBUYLIST", "CShopBuySub"},
               {"SMPSHOPSELLLIST", "CShopSellSub"},
               {"SMPSHOPMIXLIST", "CShopMixSub"},
               {"SMPSHOPTEMPERLIST", "CShopTemperSub"}};
  for (const auto& l : lists) {
    s.Open(l.block, l.classKey);
    s.Sub("TAB", "SMPSHOPTAB", 0, 0, 540, 40);
    s.Sub("ITEMLIST", "SMPITEMLIST", 0, 50, 420, 328, 0, 0);
    s.Close();
  }
  // The money panel as it stands in browsing, its money alone; rising for
  // the quantity it grows to 103 and shows the price and what is left.
  s.Open("SMPSHOPMONEY", "CShopMoney", 0, kMoneyWidth, 39, 0, 0);
  s.Image("WINDOW", 0, 0, kMoneyWidth, 39, kPane);
  s.Text("MONEYTEXT", "Money", 12, 8, 18, "FFB0C0E0");
  s.Text("MONEY", "", 150, 8, 18);
  // The lower rows lie 40 below the browsing clip, where words fade out
  // whole, and inside the raised panel; a word's height is that of the
  // words it starts with, so the sums start as one.
  const struct {
    const char* label;
    const char* word;
    const char* value;
    float y;
  } rows[] = {{"PRICETEXT", "Price", "PRICE", 60},
              {"LEFTTEXT", "Left", "LEFT", 82},
              {"SELLPRICETEXT", "Paid", "SELLPRICE", 60},
              {"TOTALTEXT", "Then", "TOTAL", 82}};
  for (const auto& r : rows) {
    s.Text(r.label, r.word, 12, r.y, 18, "FFB0C0E0");
    s.Text(r.value, "0G", 150, r.y, 18);
  }
  s.Close();
  // A narrow wheel: rows of 28 show the digits large.
  s.Open("SMPSHOPDRUM", "CShopDrumMenu");
  s.Image("DRUMBACK", 0, 0, 64, 168, kPane);
  s.Close();
  s.Open("SMPSHOPCHARALIST", "CShopCharaList", 1);
  for (int i = 0; i < 6; ++i)
    s.Sub("CHARASTATUS" + std::to_string(i + 1), "SMPCHARASTATUS", (kStatusWidth + 10) * static_cast<float>(i / 2),
          160 * static_cast<float>(i % 2), kStatusWidth, 150, 112 + i);
  s.Close();
  s.Open("SMPSHOPITEMNUM", "CShopItemNum");
  s.Text("ITEMNUMTEXT", "Owned", 0, 0, 18, "FFB0C0E0");
  s.Text("ITEMNUM", "", 80, 0, 18);
  s.Close();
  s.Open("SMPSHOPMIXINFO", "CShopMixInfo");
  s.Image("PANE", 0, 0, kStatusWidth, 170, kPane);
  s.Text("ITEMNAME", "", 12, 8, 20, "FFF0D890");
  for (int i = 1; i <= 4; ++i) {
    s.Text("MATNAME" + std::to_string(i), "", 60, 8 + 36 * static_cast<float>(i), 18);
    s.Text("MATNUM" + std::to_string(i), "", 300, 8 + 36 * static_cast<float>(i), 18);
  }
  s.Close();
  // The quantity step and the question whether someone puts it on.
  s.Open("SMPSHOPNUMSELECT", "CShopNumSelectMenu");
  s.Sub("ITEMBTN", "ITEMLISTBTNMENU", 0, 0, 420, 76);
  s.Text("HOWMANY", "How many?", 0, 96, 20);
  s.Sub("DRUM", "SMPSHOPDRUM", 130, 84, 64, 168, 145);
  s.Close();
  s.Open("SMPSHOPEQMENU", "CShopEquipMenu");
  s.Sub("EQITEMBTN", "ITEMLISTBTNMENU", 0, 0, 420, 76);
  s.Text("EQUIPNOW", "Who puts it on? Back: nobody", 0, 96, 20);
  s.Close();
  s.Open("SMPSHOPMATSELECT", "CShopMatSelCheck");
  s.Text("MATHELP", "Choose a material for:", 0, 0, 20, "FFF0D890");
  s.Sub("SELITEMBTN", "ITEMLISTBTNMENU", 0, 30, 420, 76);
  s.Close();
  s.Open("SMPSHOPTEMPERCHECK", "CShopTemperCheck");
  s.Text("CHECKHELP", "Temper this piece with that material?", 0, 0, 20, "FFF0D890");
  s.Sub("SELITEMBTN2", "ITEMLISTBTNMENU", 0, 30, 420, 76);
  s.Sub("SELMATBTN", "ITEMLISTBTNMENU", 0, 112, 420, 76);
  s.Text("RESULTHELP", "It becomes:", 0, 196, 20, "FFF0D890");
  s.Sub("RESULTITEMBTN", "ITEMLISTBTNMENU", 0, 226, 420, 76);
  s.Close();
}

// A buy, sell or mixing screen: its list part, the members' panels, the
// caption, the owned count, the money (mode 0 buying, 1 selling), the
// quantity pane, the equip question, OK and back. The list's rows (with the
// count box and the scroll bar, 476 wide) keep left of the members' panels
// and the recipe; the owned count and the money lie under the list, the
// money rising into the list's room in the quantity step, below the drum.
void ShopTradeScreen(Screens& s, const std::string& name, const std::string& classKey, const std::string& title,
                     const std::string& listName, const std::string& listBlock, int listKind, int moneyMode,
                     bool mixing) {
  s.Open(name, classKey, 1);
  s.Backdrop(title);
  s.Sub(listName, listBlock, 40, 26, 420, 380, 0, listKind);
  if (mixing) s.Sub("MIXINFO", "SMPSHOPMIXINFO", 540, 84, kStatusWidth, 170);
  s.Sub("CHARALIST", "SMPSHOPCHARALIST", 540, 84, 2 * kStatusWidth + 10, 310);
  s.Sub("ITEMNUM", "SMPSHOPITEMNUM", 40, 410, 140, 24);
  s.Sub("MONEY", "SMPSHOPMONEY", 240, 400, kMoneyWidth, 39, 0, moneyMode);
  s.Sub("NUMSELECT", "SMPSHOPNUMSELECT", 40, 84, 420, 252);
  s.Sub("EQMENU", "SMPSHOPEQMENU", 40, 84, 420, 130);
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 440, 880, 84);
  s.Button("OKBTN", 4, "OK", 660, 476, 120, 40);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

void ShopScreens(Screens& s) {
  ShopParts(s);
  s.Open("SHOPTOPMENU", "CShopTopMenu", 1);
  s.Backdrop("Shop");
  const struct {
    const char* button;
    int partId;
    const char* word;
    const char* preview;
    const char* block;
    int kind;
  } services[] = {{"BUYBTN", 129, "Buy", "BUYMENU", "SMPSHOPBUYLIST", 0},
                  {"ACREATEBTN", 130, "Mix", "AMIXMENU", "SMPSHOPMIXLIST", 0},
                  {"MADDBTN", 131, "Add", "MMIXMENU", "SMPSHOPMIXLIST", 1},
                  {"COMPOUNDBTN", 132, "Compound", "DMIXMENU", "SMPSHOPMIXLIST", 2},
                  {"REFINEBTN", 133, "Refine", "RMIXMENU", "SMPSHOPMIXLIST", 3},
                  {"EXCHANGEBTN", 134, "Exchange", "EMIXMENU", "SMPSHOPMIXLIST", 4},
                  {"TEMPERBTN", 135, "Temper", "TEMPERMENU", "SMPSHOPTEMPERLIST", 0},
                  {"SELLBTN", 136, "Sell", "SELLMENU", "SMPSHOPSELLLIST", 0}};
  int at = 0;
  for (const auto& service : services) {
    // The menu stands the offered services 96 apart from the first: four
    // end above the caption.
    s.Button(service.button, service.partId, service.word, 60, 76 + 4 * static_cast<float>(at++), 200, 56);
    s.Sub(service.preview, service.block, 400, 26, 420, 380, 0, service.kind);
  }
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 432, 880, 84);
  s.Button("EXITBTN", 1, "Leave", 800, 476, 120, 40);
  s.Close();

  ShopTradeScreen(s, "SHOPBUYMENU", "CShopBuy", "Buy", "BUYMENU", "SMPSHOPBUYLIST", 0, 0, false);
  ShopTradeScreen(s, "SHOPSELLMENU", "CShopSell", "Sell", "SELLMENU", "SMPSHOPSELLLIST", 0, 1, false);
  static const char* kMixScreens[] = {"SHOPAMIXMENU", "SHOPMMIXMENU", "SHOPDMIXMENU", "SHOPRMIXMENU", "SHOPEMIXMENU"};
  static const char* kMixTitles[] = {"Mix", "Add", "Compound", "Refine", "Exchange"};
  for (int k = 0; k < 5; ++k)
    ShopTradeScreen(s, kMixScreens[k], "CShopMix", kMixTitles[k], "MIXMENU", "SMPSHOPMIXLIST", k, 0, true);

  s.Open("SHOPTEMPERMENU", "CShopTemper", 1);
  s.Backdrop("Temper");
  s.Sub("TEMPERMENU", "SMPSHOPTEMPERLIST", 80, 26, 420, 380);
  s.Belt("SELITEMBELT", "Choose a weapon or armour", 520, 84, 400, 40);
  s.Sub("MATSELECT", "SMPSHOPMATSELECT", 520, 84, 420, 110);
  s.Sub("TEMPERCHECK", "SMPSHOPTEMPERCHECK", 80, 84, 420, 310);
  s.Sub("ITEMINFO", "SMPITEMINFO", 520, 184, kStatusWidth, 110);
  s.Sub("ITEMNUM", "SMPSHOPITEMNUM", 520, 390, 200, 24);
  s.Sub("MONEY", "SMPSHOPMONEY", 620, 300, kMoneyWidth, 39, 0, 0);
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 432, 880, 84);
  s.Button("OKBTN", 4, "OK", 660, 476, 120, 40);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

// ---- the diary, the quest board and the memory gallery ---------------------------------

// A row block of a generic list: the plate of a known entry, the plate of
// one not known yet, from x in the row. Wide lists (the gallery's, the
// rankings', the key configuration's) write their names from 32 left of the
// row: their plates start 48 left of it, where the row's touch area does.
void ListRow(Screens& s, const std::string& block, float width, float x = 0) {
  s.Open(block, "CDiaryListBtnMenu");
  s.Image("DIARYLISTBTN", x, 0, width, 44, kRowPlate);
  s.Image("UNKNOWN", x, 0, width, 44, kPane);
  s.Close();
}

// The list block of a kind, showing seven rows of 48.
void DiaryList(Screens& s, const std::string& block) {
  s.Open(block, "CDiaryListMenu", 1, 560, 336, -80, 0);
  s.Close();
}

void DiaryScreens(Screens& s) {
  for (const char* block : {"STORYLISTBTNMENU", "QUESTLISTBTNMENU", "MONSTERLISTBTNMENU", "MATERIALLISTBTNMENU",
                            "MANUALLISTBTNMENU", "BOARDLISTBTNMENU", "GROUPLISTBTNMENU"})
    ListRow(s, block, 208);
  ListRow(s, "MEMORYLISTBTNMENU", 256, -48);
  ListRow(s, "KEYCONFIGLISTBTNMENU", 364, -48);
  ListRow(s, "RANKINGLISTBTNMENU", 550, -48);
  DiaryList(s, "SMPLIST");
  // The contents panes build their rows from these blocks.
  s.Open("STORYCONTENTSMODEL", "");
  s.Text("LINE", "", 0, 0, 20);
  s.Close();
  s.Open("QUESTCONTENTSMODEL", "");
  s.Text("LINE", "", 0, 0, 20);
  s.Close();
  s.Open("QUESTADDITEM", "");
  s.Text("CLIENTLABEL", "Client", 0, 0, 18, "FFB0C0E0");
  s.Text("CLIENTNAME", "", 100, 0, 18);
  s.Text("REWARDLABEL", "Reward", 0, 36, 18, "FFB0C0E0");
  s.Text("REWARDTEXT", "", 100, 36, 18);
  s.Image("SEPARATOR1", 0, 64, 400, 2, kRowPlate);
  s.Image("SEPARATOR2", 0, 64, 400, 2, kRowPlate);
  s.Close();
  s.Open("RECORDCONTENTSMODEL", "");
  s.Text("MSG1", "", 0, 0, 20, "FFB0C0E0");
  s.Text("MSG2", "", 300, 0, 20);
  s.Close();
  s.Open("SMPSTORYCONTENTS", "CStoryContents", 0, 440, 380, 0, 0);
  s.Close();
  s.Open("SMPQUESTCONTENTS", "CQuestContents", 0, 440, 380, 0, 0);
  s.Close();

  s.Open("SMPDIARYTABS", "CDiaryTab");
  static const char* kTabs[] = {"STORYTAB", "QUESTTAB", "MONSTERTAB", "MATERIALTAB", "MANUALTAB", "RECORDTAB"};
  static const char* kTabWords[] = {"Story", "Quests", "Foes", "Items", "Manual", "Record"};
  for (int i = 0; i < 6; ++i) s.Button(kTabs[i], 146 + i, kTabWords[i], 0, 0, 80, 36);
  s.Arrows(0);
  s.Close();

  s.Open("SMPSTORY", "CStoryMenu");
  s.Sub("STORYLIST", "SMPLIST", 80, 84, 208, 336, 0, 0);
  s.Text("TITLE", "", 340, 84, 24, "FFF0D890");
  s.Sub("SCONTENTS", "SMPSTORYCONTENTS", 340, 124, 560, 300);
  s.Text("SCROLLMSG", "More below", 760, 400, 16, "FFB0C0E0");
  s.Close();
  s.Open("SMPQUEST", "CQuestMenu");
  s.Sub("QUESTLIST", "SMPLIST", 80, 84, 208, 336, 0, 1);
  s.Text("TITLE", "", 340, 84, 24, "FFF0D890");
  s.Text("COMPLETEMARK", "Done", 760, 84, 20, "FF90F090");
  s.Text("FAILUREMARK", "Failed", 760, 84, 20, "FFF09090");
  s.Sub("QCONTENTS", "SMPQUESTCONTENTS", 340, 124, 560, 300);
  s.Text("SCROLLMSG", "More below", 760, 400, 16, "FFB0C0E0");
  s.Close();
  s.Open("SMPMONSTERCONTENTS", "CMonsterContents");
  s.Image("MONSWINDOW", 0, 0, 560, 330, kPane);
  s.Text("TITLE", "", 16, 10, 24, "FFF0D890");
  // The values carry their own names ("BaseLV      3"); the weakness,
  // drawn as a mark, gets a label.
  const struct {
    const char* part;
    float x, y;
  } stats[] = {{"BASELV", 16, 50}, {"HP", 16, 80}, {"STR", 16, 110}, {"DEF", 16, 140}, {"EXP", 280, 50},
               {"GOLD", 280, 80}};
  for (const auto& stat : stats) s.Text(stat.part, "", stat.x, stat.y, 18);
  s.Text("WEAKLABEL", "Weak", 280, 110, 18, "FFB0C0E0");
  // The weakness is drawn 126 right of its part: a mark, or black words
  // ("None" 40 further left) that need the parchment under them.
  s.Image("WEAKPLATE", 458, 104, 96, 32, kRowPlate);
  s.Text("WEAK", "", 380, 110, 18);
  for (int i = 1; i <= 3; ++i) s.Text("ITEM" + std::to_string(i), "", 16, 150 + 30 * static_cast<float>(i), 18);
  s.Text("MSG", "", 16, 280, 18);
  s.Close();
  s.Open("SMPMONSTER", "CMonsterMenu");
  s.Sub("MONSTERLIST", "SMPLIST", 80, 84, 208, 336, 0, 2);
  s.Sub("MCONTENTS", "SMPMONSTERCONTENTS", 340, 84, 560, 330);
  s.Close();
  s.Open("SMPDROPMONSLIST", "CDropMonsListMenu");
  s.Image("BACKWINDOW", 0, 0, 260, 120, kPane);
  s.Close();
  s.Open("SMPMATERIALCONTENTS", "CMaterialContents", 0, 560, 330, 0, 0);
  s.Image("ICONWINDOW", 0, 0, 96, 96, kCell);
  for (int i = 1; i <= 3; ++i) s.Text("PLACE" + std::to_string(i), "", 120, 30 * static_cast<float>(i - 1), 18);
  s.Text("MSG", "", 0, 110, 18);
  s.Sub("DROPMONSLIST", "SMPDROPMONSLIST", 280, 180, 260, 120);
  s.Close();
  s.Open("SMPMATERIAL", "CMaterialMenu");
  s.Sub("MATERIALLIST", "SMPLIST", 80, 84, 208, 336, 0, 3);
  s.Text("TITLE", "", 340, 84, 24, "FFF0D890");
  s.Sub("MCONTENTS", "SMPMATERIALCONTENTS", 340, 124, 560, 300);
  s.Text("SCROLLMSG", "More below", 760, 400, 16, "FFB0C0E0");
  s.Close();
  s.Open("SMPMANUALPICTURE", "CAsyncLoadDraw");
  s.Close();
  s.Open("SMPMANUAL", "CManualMenu");
  s.Sub("MANUALLIST", "SMPLIST", 80, 84, 208, 336, 0, 4);
  s.Sub("MCONTENTS", "SMPMANUALPICTURE", 300, 40, 600, 400);
  s.Close();
  s.Open("SMPRECORDCONTENTS", "CRecordContents", 0, 820, 340, 0, 0);
  s.Close();
  s.Open("SMPRECORD", "CRecordMenu");
  s.Sub("RCONTENTS", "SMPRECORDCONTENTS", 80, 84, 820, 340);
  s.Close();

  s.Open("DIARYTOPMENU", "CDiaryTopMenu", 1);
  s.Backdrop("Diary");
  s.Sub("TAB", "SMPDIARYTABS", 380, 26, 540, 40);
  s.Sub("STORY", "SMPSTORY", 0, 0, 960, 540);
  s.Sub("QUEST", "SMPQUEST", 0, 0, 960, 540);
  s.Sub("MONSTER", "SMPMONSTER", 0, 0, 960, 540);
  s.Sub("MATERIAL", "SMPMATERIAL", 0, 0, 960, 540);
  s.Sub("MANUAL", "SMPMANUAL", 0, 0, 960, 540);
  s.Sub("RECORD", "SMPRECORD", 0, 0, 960, 540);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();

  s.Open("BOARDMENU", "CBoardMenu", 1);
  s.Backdrop("Quest board");
  s.Sub("BOARDLIST", "SMPLIST", 80, 84, 208, 336, 0, 5);
  s.Text("TITLE", "", 340, 84, 24, "FFF0D890");
  s.Text("COMPLETEMARK", "Done", 760, 84, 20, "FF90F090");
  s.Text("FAILUREMARK", "Failed", 760, 84, 20, "FFF09090");
  s.Sub("BCONTENTS", "SMPQUESTCONTENTS", 340, 124, 560, 300);
  s.Text("SCROLLMSG", "More below", 760, 400, 16, "FFB0C0E0");
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();

  // The gallery: memories and boss fights, their thumbnails, the rankings.
  s.Open("SMPMEMORYTABS", "CDiaryTab");
  s.Button("MEMORYTAB", 167, "Scenes", 0, 0, 80, 36);
  s.Button("BOSSTAB", 168, "Bosses", 0, 0, 80, 36);
  s.Arrows(0);
  s.Close();
  // A tile of the memory atlas: the gallery moves its texels to the
  // tile's cell, and on the boss tab to the boss atlas loaded next.
  s.Open("SMPTHUMBCELL", "");
  s.AtlasTile("THUMB", 84, 84);
  s.Close();
  s.Open("SMPMEMORYCONTENTS", "CMemoryContents");
  for (int i = 0; i < 6; ++i)
    s.Sub("CELL" + std::to_string(i), "SMPTHUMBCELL", 92 * static_cast<float>(i % 3), 92 * static_cast<float>(i / 3),
          84, 84);
  s.Close();
  s.Open("SMPMEMORYRATIO", "CMemoryCollectRatio");
  s.Close();
  s.Open("MEMORYMENU", "CMemoryMenu", 1);
  s.Backdrop("Memories");
  s.Sub("TAB", "SMPMEMORYTABS", 380, 26, 540, 40);
  s.Sub("MEMORYLIST", "SMPLIST", 120, 84, 256, 336, 0, 6);
  s.Sub("BOSSLIST", "SMPLIST", 120, 84, 256, 336, 0, 6);
  s.Sub("RANKINGLIST", "SMPLIST", 120, 84, 550, 336, 0, 9);
  s.Sub("MCONTENTS", "SMPMEMORYCONTENTS", 560, 84, 280, 180);
  s.Sub("MCONTENTS2", "SMPMEMORYCONTENTS", 560, 84, 280, 180);
  s.Sub("MEMCP", "SMPMEMORYRATIO", 560, 280, 200, 40);
  s.Text("MSG", "", 60, 440, 20);
  s.Text("TOPMENUNAME", "Memories", 60, 60, 16, "FFB0C0E0");
  s.Text("NOWDIFF", "", 560, 330, 18);
  s.Text("DIFFIHELP", "", 560, 360, 16, "FFB0C0E0");
  s.Text("VIEWRANKHELP", "", 560, 390, 16, "FFB0C0E0");
  s.Text("BOARDNAMELEFT", "", 120, 60, 16);
  s.Text("BOARDNAMERIGHT", "", 500, 60, 16);
  static const char* kHeads[] = {"HEADRANK", "HEADNAME", "HEADPARTY", "HEADTIME"};
  static const char* kHeadWords[] = {"Rank", "Name", "Party", "Time"};
  for (int i = 0; i < 4; ++i) s.Text(kHeads[i], kHeadWords[i], 120 + 140 * static_cast<float>(i), 60, 16);
  for (const char* vr : {"VR_MSG", "VR_LR", "VR_TOGGLE", "VR_DISPTYPE", "VR_DISPTOTAL"}) s.Text(vr, "", 700, 420, 16);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

// ---- the key configuration ------------------------------------------------------------

void KeyConfigScreen(Screens& s) {
  s.Open("KEYCONFIGMENU", "CKeyConfigMenu", 1);
  s.Backdrop("Keys");
  s.Text("CATEGORYTEXT", "", 380, 30, 22);
  s.Sub("KEYCONFIGLIST", "SMPLIST", 120, 84, 364, 336, 0, 7);
  s.Sub("ITEMCAPTION", "SMPCAPTION", 40, 432, 880, 84);
  s.Button("DEFAULTBTN", 27, "Defaults", 620, 476, 160, 40);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

// ---- the world map ---------------------------------------------------------------------

void MapScreen(Screens& s) {
  s.Open("SMPMAPTABS", "CDiaryTab");
  s.Button("MAPTAB", 153, "Map", 0, 0, 80, 36);
  s.Button("WARPTAB", 154, "Warp", 0, 0, 80, 36);
  s.Arrows(0);
  s.Close();
  s.Open("SMPMATLIST", "CMapMatList");
  s.Close();
  s.Open("SMPMATWND", "CMapMatWnd");
  s.Image("WINDOW", 0, 0, 260, 240, kPane);
  s.Text("POSNAME", "", 12, 8, 20, "FFF0D890");
  s.Image("POSNAMEBAR", 8, 34, 244, 2, kRowPlate);
  s.Sub("MATLIST", "SMPMATLIST", 12, 48, 236, 180);
  s.Close();
  s.Open("SMPSETOBJPT", "CMapSetObjPtBtn");
  s.Button("SETBTN", 152, "Pin", 0, 0, 100, 36);
  s.Text("SETTEXT", "Enter: set a pin", 110, 8, 16);
  s.Button("RELEASEBTN", 152, "Unpin", 0, 0, 100, 36);
  s.Text("RELEASETEXT", "Enter: take the pin off", 110, 8, 16);
  s.Close();
  s.Open("MAPMENU", "CMapMenu", 1);
  s.Sub("TAB", "SMPMAPTABS", 380, 16, 540, 40);
  s.Text("NOWPOSNAME", "", 40, 24, 22, "FFF0D890");
  s.Sub("MATWND", "SMPMATWND", 680, 80, 260, 240);
  s.Sub("SETOBJPTBTN", "SMPSETOBJPT", 40, 476, 400, 36);
  s.Text("LAYERHELP", "Arrows: look around  Q/E: the warp page", 40, 60, 16, "FFB0C0E0");
  s.Text("WARPHELP", "Arrows: choose a warp point  Enter: go there", 40, 60, 16, "FFB0C0E0");
  s.Image("EXITBACK", 780, 470, 160, 52, kPane);
  s.Button("EXITBTN", 1, "Back", 800, 476, 120, 40);
  s.Close();
}

// ---- the sheets ---------------------------------------------------------------------

void Fill(std::vector<Rgba>& pixels, int side, int x0, int y0, int x1, int y1, Rgba colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels[static_cast<size_t>(y * side + x)] = colour;
}

void Frame(std::vector<Rgba>& pixels, int side, Region r, Rgba fill, Rgba edge, int thickness) {
  Fill(pixels, side, r.u, r.v, r.u + r.width, r.v + r.height, edge);
  Fill(pixels, side, r.u + thickness, r.v + thickness, r.u + r.width - thickness, r.v + r.height - thickness, fill);
}

// The world map's land, 512 square and seamless (the map plane reaches
// past the picture's edges, which repeat): meadows in two greens, roads
// every 128 texels and a lake.
std::vector<uint8_t> WorldMapPicture() {
  constexpr int kSide = 512;
  std::vector<Rgba> pixels(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool light = ((x / 32) + (y / 32)) % 2 == 0;
      Rgba c = light ? Rgba{96, 150, 80, 255} : Rgba{84, 136, 70, 255};
      if (x % 128 < 4 || y % 128 < 4) c = Rgba{190, 170, 120, 255};
      const int dx = x - 320, dy = y - 192;
      if (dx * dx + 2 * dy * dy < 48 * 48) c = Rgba{60, 110, 190, 255};
      pixels[static_cast<size_t>(y * kSide + x)] = c;
    }
  return Itp32(kSide, kSide, pixels);
}

// Over the explored cells: a faint light wash.
std::vector<uint8_t> RevealedOverlay() {
  return Itp32(32, 32, std::vector<Rgba>(32 * 32, Rgba{255, 250, 220, 60}));
}

// The icons: an 8 x 8 sheet of 32-texel cells, each a disc of its own
// colour with a dark rim (the last column holds the trail's dots).
std::vector<uint8_t> MapIconSheet() {
  constexpr int kCell = 32, kSide = 8 * kCell;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  for (int cell = 0; cell < 64; ++cell) {
    const int cx = (cell % 8) * kCell + kCell / 2, cy = (cell / 8) * kCell + kCell / 2;
    const Rgba colour{static_cast<uint8_t>(120 + 17 * (cell % 8)), static_cast<uint8_t>(90 + 20 * (cell / 8)),
                      static_cast<uint8_t>(230 - 23 * (cell % 8)), 255};
    const int radius = cell % 8 == 7 ? 6 : 12;
    for (int y = cy - kCell / 2; y < cy + kCell / 2; ++y)
      for (int x = cx - kCell / 2; x < cx + kCell / 2; ++x) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= radius * radius)
          pixels[static_cast<size_t>(y * kSide + x)] = d >= (radius - 2) * (radius - 2) ? Rgba{30, 30, 40, 255} : colour;
      }
  }
  return Itp32(kSide, kSide, pixels);
}

// A gallery atlas: each tile a scene in its own colours under its name,
// inside a dark frame; the top-left texel, which a locked tile shows
// stretched, is of the frame.
std::vector<uint8_t> GalleryAtlas(const std::vector<std::string>& names, Rgba sky, Rgba ground) {
  std::vector<Rgba> pixels(static_cast<size_t>(kAtlasWidth * kAtlasHeight), Rgba{28, 28, 36, 255});
  for (size_t i = 0; i < names.size(); ++i) {
    const int x0 = static_cast<int>(i % 6) * kMemoryTile, y0 = static_cast<int>(i / 6) * kMemoryTile;
    const auto shade = [&](Rgba c, int k) {
      const auto step = [k](uint8_t v) { return static_cast<uint8_t>(std::min(255, v + 24 * k)); };
      return Rgba{step(c.r), step(c.g), step(c.b), 255};
    };
    Fill(pixels, kAtlasWidth, x0 + 6, y0 + 6, x0 + kMemoryTile - 6, y0 + 100, shade(sky, static_cast<int>(i)));
    Fill(pixels, kAtlasWidth, x0 + 6, y0 + 100, x0 + kMemoryTile - 6, y0 + kMemoryTile - 6, shade(ground, static_cast<int>(i)));
    // A standing figure in the middle of the scene.
    Fill(pixels, kAtlasWidth, x0 + 76, y0 + 50, x0 + 92, y0 + 110, Rgba{240, 220, 160, 255});
    const std::string& name = names[i];
    PaintText(pixels, kAtlasWidth, x0 + (kMemoryTile - TextWidth(name, 2)) / 2, y0 + 124, name, 2, 2,
              Rgba{250, 250, 250, 255});
  }
  return Itp32(kAtlasWidth, kAtlasHeight, pixels);
}

}  // namespace

void SampleScreenBlocks(MenuLayoutWriter* w) {
  // The boss atlas must follow the memory atlas.
  w->Tex("smp", "system/smp_menu").Tex("mem", "system/smp_memory").Tex("bmem", "system/smp_bossmem");
  Screens s(w);
  SharedBlocks(s);
  EquipScreen(s);
  SkillScreen(s);
  ItemScreen(s);
  ShopScreens(s);
  DiaryScreens(s);
  KeyConfigScreen(s);
  MapScreen(s);
  s.Finish();
}

bool WriteSampleScreenSheets(const std::string& folder) {
  std::vector<Rgba> pixels(kSheetSide * kSheetSide, Rgba{0, 0, 0, 0});
  Frame(pixels, kSheetSide, kRowPlate, Rgba{232, 222, 192, 240}, Rgba{120, 90, 50, 255}, 3);
  Frame(pixels, kSheetSide, kButtonPlate, Rgba{46, 104, 116, 235}, Rgba{170, 220, 220, 255}, 3);
  Frame(pixels, kSheetSide, kGoldPlate, Rgba{196, 164, 84, 245}, Rgba{250, 230, 160, 255}, 3);
  Frame(pixels, kSheetSide, kPanel, Rgba{22, 30, 54, 228}, Rgba{120, 140, 200, 255}, 2);
  Frame(pixels, kSheetSide, kCell, Rgba{54, 64, 96, 230}, Rgba{150, 160, 200, 255}, 3);
  Frame(pixels, kSheetSide, kTab, Rgba{70, 120, 90, 235}, Rgba{190, 230, 200, 255}, 2);
  Frame(pixels, kSheetSide, kPane, Rgba{44, 60, 100, 230}, Rgba{150, 170, 220, 255}, 1);
  Frame(pixels, kSheetSide, kDarkRow, Rgba{40, 52, 70, 240}, Rgba{170, 150, 100, 255}, 3);
  // The arrows: a pale triangle pointing out of the tab row.
  for (const Region& r : {kArrowLeft, kArrowRight}) {
    for (int y = 0; y < r.height; ++y) {
      const int reach = (r.height / 2 - std::abs(y - r.height / 2)) * r.width / (r.height / 2);
      for (int x = 0; x < reach; ++x) {
        const int px = r.u == kArrowLeft.u ? r.u + r.width - 1 - x : r.u + x;
        pixels[static_cast<size_t>((r.v + y) * kSheetSide + px)] = Rgba{220, 240, 225, 255};
      }
    }
  }
  return WriteSampleFile(folder, "system/smp_menu.itp", Itp32(kSheetSide, kSheetSide, pixels)) &&
         WriteSampleFile(folder, "system/smp_memory.itp",
                         GalleryAtlas({"Departure", "Slime king"}, Rgba{90, 130, 190, 255}, Rgba{70, 120, 60, 255})) &&
         WriteSampleFile(folder, "system/smp_bossmem.itp",
                         GalleryAtlas({"Golem", "Beetle", "Wisp"}, Rgba{120, 60, 60, 255}, Rgba{90, 80, 70, 255})) &&
         WriteSampleFile(folder, "system/map_03.itp", WorldMapPicture()) &&
         WriteSampleFile(folder, "system/map_02.itp", RevealedOverlay()) &&
         WriteSampleFile(folder, "system/map_icon.itp", MapIconSheet());
}

const std::vector<std::pair<int, const char*>>& SampleScreenTexts() {
  static const std::vector<std::pair<int, const char*>> texts = {
      // The item pane's attribute labels: weapons, then armour.
      {97, "Attack"}, {98, "Flame"}, {99, "Freeze"}, {100, "Paralyse"}, {101, "Poison"}, {102, "Drain"},
      {103, "Critical"}, {104, "SP"}, {105, "Guard"}, {106, "Flame"}, {107, "Freeze"}, {108, "Paralyse"},
      {109, "Poison"}, {110, "Vigour"}, {111, "Critical"}, {112, "SP"},
      {113, "%d G"}, {114, "%s +%d"}, {115, "%s +%d"},
      {117, "Mix %s x%d by %s?"}, {118, "Mix %s by %s?"}, {119, "%s x%d"},
      {128, "Empty the slot"}, {129, "Take it off"}, {130, "(nothing)"},
      {131, "No weapon. Choose one to wear."}, {132, "No armour. Choose one to wear."},
      {133, "No accessory. Choose one to wear."}, {134, "No skill on this button."},
      {148, "Attack"}, {149, "Step"}, {150, "Guard"}, {151, "Change"}, {152, "Extra"}, {153, "Skill"},
      {154, "The skill button changes between L and R only."},
      {155, "Buy goods."}, {156, "Sell what you carry."}, {157, "Exchange."}, {158, "Temper a weapon or armour."},
      {159, "Refine."}, {160, "Mix goods from materials."}, {161, "Compound."}, {162, "Add materials."},
      {163, "Mix"}, {172, "mixing"}, {173, "adding"}, {174, "compounding"}, {175, "refining"}, {176, "exchange"},
      {184, "The best weapon and armour are worn."}, {187, "No items."}, {188, "No skills."},
      {189, "Choose an item."}, {190, "Choose a skill."},
      {191, "Worn now"}, {192, "Cannot wear this"}, {193, "You cannot carry more."},
      {194, "Buy %s x%d for %d G?"}, {195, "Buy %s for %d G?"}, {196, "Sell %s x%d for %d G?"},
      {197, "Sell %s for %d G?"}, {198, "The materials are missing."}, {199, "You cannot carry more."},
      {200, "Not enough money."}, {201, "Temper %s for %d G?"}, {202, "%s is worn. Use it anyway?"},
      {203, "Nothing written yet."}, {204, "Others"},
      {116, "Power"}, {92, "%s +%d"}, {93, "%s"},
      // The key configuration: its heading, questions and notes.
      {44, "%s: binding %d of 3"}, {45, "Pad"}, {46, "Keyboard and mouse"},
      {241, "Put every key and button back to its default?"}, {242, "The default keys and buttons are set."},
      {319, "This binding cannot be changed."}, {320, "%s and %s share a binding: change one of them."},
      // The actions' names, by their display texts.
      {483, "Up"}, {484, "Down"}, {485, "Left"}, {486, "Right"}, {487, "Confirm"}, {488, "Back"},
      {489, "Page left"}, {490, "Page right"}, {491, "Zoom in"}, {492, "Zoom out"}, {493, "Attack"},
      {494, "Dodge"}, {495, "Next leader"}, {496, "Previous leader"}, {497, "Order: attack"},
      {498, "Order: dodge"}, {499, "Guard"}, {500, "Act"}, {501, "Skill trigger"}, {502, "Skill right"},
      {503, "Skill down"}, {504, "Skill left"}, {505, "Skill up"}, {506, "Item menu"}, {507, "Extra skill"},
      {508, "Camp menu"}, {509, "Minimap"}, {510, "Information 1"}, {511, "Information 2"}, {512, "Touch"},
      {513, "World map"}, {514, "Next target"}, {515, "Previous target"}, {516, "Walk"},
      // Their help lines (the skill buttons' by column).
      {282, "Moves up, and the cursor up."}, {283, "Moves down, and the cursor down."},
      {284, "Moves left, and the cursor left."}, {285, "Moves right, and the cursor right."},
      {286, "Confirms a choice in the menus."}, {287, "Goes back in the menus."},
      {288, "The page or tab to the left."}, {289, "The page or tab to the right."},
      {290, "Brings the camera closer."}, {291, "Takes the camera further away."},
      {292, "The leader attacks."}, {293, "The leader dodges."}, {294, "The next member leads."},
      {295, "The member before leads."}, {296, "The party attacks the foes."},
      {297, "The party keeps clear of danger."}, {298, "The leader guards while it is held."},
      {299, "Works the device the leader stands at."},
      {300, "Held with a face button, uses that skill."}, {301, "With the skill trigger: the upper skill."},
      {302, "With the skill trigger: the right skill."}, {303, "With the skill trigger: the lower skill."},
      {304, "With the skill trigger: the left skill."}, {305, "The skills go off by their own keys."},
      {307, "Uses the skill on this key."}, {308, "Opens the item menu."}, {309, "Uses the extra skill."},
      {310, "Opens the camp."}, {311, "Shows or hides the minimap."}, {312, "Shows the first information."},
      {313, "Shows the second information."}, {314, "Touches and points on the screen."},
      {315, "Walks while it is held."}, {316, "Opens the world map."}, {317, "Aims at the next foe."},
      {318, "Aims at the foe before."},
  };
  return texts;
}
