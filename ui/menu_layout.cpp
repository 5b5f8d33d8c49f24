/*
 * Loads the menu layout table into a MenuLayout: an array of texture handles and an array of
 * window blocks, each with its part records. MenuLayout::Load first sorts the row numbers into
 * lists, then loads the textures, and reads the blocks last, because parts refer to textures by
 * index and to other blocks by pointer. Names are resolved while loading, so the table can be
 * released at the end. The arrays belong to the layout until Release, and pointers to its blocks
 * are good for as long.
 */
#include "ui/menu_layout.h"

#include <cstdint>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/memory/mem_alloc.h"
#include "core/table/csv_table.h"
#include "core/table/tbb_path.h"
#include "core/table/table_symbols.h"
#include "graphics/texture/tex_mgr.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/menu_window.h"

namespace {

// Image rows give their rotation in degrees: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.0174533f;

struct ClassKey {
  const char* key;
  int32_t type;
};

// Layout type ids 2..87; 1 is the mark of a part window and 0 a plain one.
constexpr ClassKey kClassKeys[] = {
    {"CPartyAbilityMenu", 2},     {"CPlayTimeMenu", 3},          {"CMoneyMenu", 4},
    {"CCampMenu", 5},             {"CPartyChara", 6},            {"CPartyList", 7},
    {"CPartyMiniList", 8},        {"CChara2DViewWnd", 9},        {"CChara2DView", 10},
    {"CLargeCharaStWndOya", 11},  {"CLargeCharaStatusWnd", 12},  {"CEquipMenu", 13},
    {"CCharaPreview", 14},        {"CItemCaption", 15},          {"CCharaStatus", 16},
    {"CItemInfo", 17},            {"CCampCharaSelect", 18},      {"CEquipItemListMenu", 19},
    {"CItemListBtnMenu", 20},     {"CItemList", 21},             {"CSkillMenu", 22},
    {"CSkillInfo", 23},           {"CEquipSkillListMenu", 24},   {"CSkillListBtnMenu", 25},
    {"CSystemMenu", 26},          {"CSoundOptionMenu", 27},      {"CSliderMenu", 28},
    {"CTextStateMenu", 29},       {"CConfigMenu", 30},           {"CConfigBtnMenu", 31},
    {"CConfigBtnMenu2", 32},      {"CConfigKeyMenu", 33},        {"CShopTopMenu", 34},
    {"CShopBuy", 35},             {"CShopBuySub", 36},           {"CShopSell", 37},
    {"CShopSellSub", 38},         {"CShopMix", 39},              {"CShopMixSub", 40},
    {"CShopTemper", 41},          {"CShopTemperSub", 42},        {"CShopCharaList", 43},
    {"CShopItemNum", 44},         {"CShopMoney", 45},            {"CShopTab", 46},
    {"CShopNumSelectMenu", 47},   {"CShopDrumMenu", 48},         {"CShopEquipMenu", 49},
    {"CShopMixInfo", 50},         {"CShopMatSelCheck", 51},      {"CShopTemperCheck", 52},
    {"CDiaryTopMenu", 53},        {"CDiaryTab", 54},             {"CStoryMenu", 55},
    {"CStoryContents", 56},       {"CDiaryListMenu", 57},        {"CDiaryListBtnMenu", 58},
    {"CQuestMenu", 59},           {"CQuestContents", 60},        {"CMonsterMenu", 61},
    {"CMonsterContents", 62},     {"CMaterialMenu", 63},         {"CMaterialContents", 64},
    {"CDropMonsListMenu", 65},    {"CManualMenu", 66},           {"CAsyncLoadDraw", 67},
    {"CRecordMenu", 68},          {"CRecordContents", 69},       {"CMapMenu", 70},
    {"CMapMatWnd", 71},           {"CMapMatList", 72},           {"CMapSetObjPtBtn", 73},
    {"CItemMenuTop", 74},         {"CUseItemMenu", 75},          {"CMagicItemMenu", 76},
    {"CMagicItemBtnMenu", 77},    {"CInventoryMenuTop", 78},     {"CInventoryMenu", 79},
    {"CInventoryListBtnMenu", 80}, {"CGroupInvBtnMenu", 81},     {"CBoardMenu", 82},
    {"CMemoryMenu", 83},          {"CMemoryContents", 84},       {"CMemoryCollectRatio", 85},
    {"CKeyConfigMenu", 86},       {"CExOptionMenu", 87},
};
// One entry for each id from 2 to 87 makes 86, so a line lost or added by mistake stops the build.
static_assert(sizeof kClassKeys / sizeof kClassKeys[0] == 86);

// Texture paths with one of these marks lie in the language folder.
constexpr const char* kLangTextureMarks[] = {"menucom", "menu_mt1", "menu_mt2", "menu_mt3", "menu_mt4"};

// The position gives the part kind as index plus one: SUBMENU at index 1 is kind 2. The order
// therefore has to follow the kPart values.
constexpr const char* kPartKeywords[] = {"IMAGE", "SUBMENU", "BUTTON", "SELECTBUTTON", "WINDOW", "TEXT", "BELT"};

bool Is(const char* cell, const char* word) { return std::strcmp(cell, word) == 0; }

// Column 0 empty or beginning with "//", a blank or a tab.
bool IsCommentRow(const char* first) {
  // One leading blank is enough to drop a whole row, even if a valid keyword follows it; a single
  // slash is not a comment.
  return first[0] == '\0' || (first[0] == '/' && first[1] == '/') || first[0] == ' ' || first[0] == '\t';
}

int32_t PartKindOf(const char* keyword) {
  for (int32_t i = 0; i < 7; ++i) {
    if (Is(keyword, kPartKeywords[i])) return i + 1;
  }
  return kPartNone;
}

// The rows the scanner sorts out, in one arena block: "TEX" rows, "[MENU]"
// rows with the start and count of each block's parts, and every part row.
struct RowLists {
  // Each list has room for as many entries as the table has rows. A row enters at most one of
  // texRows, blockRows and partRows, so ScanRows fills them without a bounds check.
  int32_t* texRows;
  int32_t* blockRows;
  int32_t* blockFirst;
  int32_t* blockParts;
  int32_t* partRows;
  int32_t texCount = 0;
  int32_t blockCount = 0;
  int32_t partCount = 0;
};

// Row 0 gives no texture and no block: a block opened there is walked
// through with its parts dropped. A block left open at the end is closed.
void ScanRows(const CsvTable& table, int32_t rows, RowLists* lists) {
  bool inBlock = false;
  bool dropping = false;
  for (int32_t r = 0; r < rows; ++r) {
    const char* first = table.GetCell(0, r);
    if (first == nullptr) first = "";
    if (!inBlock) {
      if (Is(first, "TEX")) {
        if (r > 0) lists->texRows[lists->texCount++] = r;
      } else if (Is(first, "[MENU]")) {
        inBlock = true;
        dropping = r == 0;
        if (!dropping) {
          lists->blockRows[lists->blockCount] = r;
          // A block's parts lie next to each other in partRows, so a start and a count describe
          // them. If the first block opens at row 5 and has parts at 6, 7 and 9 with a comment at
          // 8, partRows gets 6, 7, 9, the start is 0 and the count 3.
          lists->blockFirst[lists->blockCount] = lists->partCount;
          lists->blockParts[lists->blockCount] = 0;
          ++lists->blockCount;
        }
      }
      continue;
    }
    // Inside a block, any row that is neither the end mark nor a comment is a part, even a "TEX"
    // or a second "[MENU]"; PartKindOf has no kind for those two, and the factory makes no window
    // of them.
    if (Is(first, "[MENUEND]")) {
      inBlock = false;
    } else if (!IsCommentRow(first) && !dropping) {
      lists->partRows[lists->partCount++] = r;
      ++lists->blockParts[lists->blockCount - 1];
    }
  }
}

// The marks are looked for anywhere in the path, folder names included, and with exact case.
const char* LangOrDataPath(const char* relative) {
  for (const char* mark : kLangTextureMarks) {
    if (std::strstr(relative, mark) != nullptr) return GetPathRing().MakeLangPath(relative);
  }
  return GetPathRing().MakeDataPath(relative);
}

// A window's touch region id is its group's base plus its part id: a part
// id stays below the stride between groups, so that no id overflows and no
// window's region is another's.
constexpr int32_t kMostPartId = kWindowRegionStride - 1;
// The upper bound of the region ids has to fit an int32; the sum is done in 64 bits so that the
// check itself cannot overflow.
static_assert(int64_t{kWindowRegionBase} + int64_t{kWindowRegionGroups} * kWindowRegionStride <= INT32_MAX);

// The cells of one part row.
class PartRow {
public:
  PartRow(const CsvTable& table, int32_t header, int32_t row) : t_(table), header_(header), row_(row) {}
  int32_t Row() const { return row_; }
  // A cell that is not there reads as an empty string, so callers can compare and search without
  // testing for null.
  const char* Text(int32_t c) const {
    const char* cell = t_.GetCell(c, row_);
    return cell != nullptr ? cell : "";
  }
  float F(int32_t c) const { return t_.GetFloat(c, row_); }
  int32_t I(int32_t c) const { return t_.GetInt(c, row_); }
  uint32_t H(int32_t c) const { return t_.GetHex(c, row_); }
  int32_t E(int32_t c) const { return t_.EvalInt(header_, c, row_); }
  template <size_t N>
  void Copy(char (&dest)[N], int32_t c) const {
    t_.GetString(dest, c, row_);
  }

private:
  const CsvTable& t_;
  int32_t header_;
  int32_t row_;
};

// Names by texture index, borrowed from the table while loading; a count of 0 makes every lookup
// give -1.
struct TextureNames {
  const char* const* names;
  int32_t count;
  int32_t Find(const char* name) const { return MenuLayout::FindTexture(names, count, name); }
};

// Columns 2..10 of the kinds that draw a texture: name, position, size and
// the rectangle u, v, width, height in texels.
template <class Body>
void ReadTextured(const PartRow& p, const TextureNames& tex, Body* b) {
  b->texture = tex.Find(p.Text(2));
  b->x = p.F(3);
  b->y = p.F(4);
  b->width = p.F(5);
  b->height = p.F(6);
  b->tex.left = p.F(7);
  b->tex.top = p.F(8);
  // The table gives a width and a height but the record keeps edges: u 64 with width 32 gives
  // right 96.
  b->tex.right = b->tex.left + p.F(9);
  b->tex.bottom = b->tex.top + p.F(10);
}

// Columns 16..19 and 21, 22 of buttons and nested menus.
template <class Body>
void ReadHit(const PartRow& p, Body* b) {
  b->hitLeft = p.F(16);
  b->hitTop = p.F(17);
  b->hitRight = p.F(18);
  b->hitBottom = p.F(19);
  b->anchorX = p.F(21);
  b->anchorY = p.F(22);
}

// The part id of column 15; one outside 0 to the largest is said and reads
// as 0 (no touch region).
int32_t ReadPartId(const PartRow& p, const char* path) {
  const int32_t id = p.E(15);
  if (id >= 0 && id <= kMostPartId) return id;
  ReportBadData(path, "row %d: part id %d is outside 0 to %d", p.Row(), id, kMostPartId);
  return 0;
}

// The later columns change meaning with the kind: column 15 is a rotation for images, a part id
// for buttons and nested menus, a style for windows and a colour for texts and belts. Check the
// kind before moving a column. The record comes zeroed from ZeroedArray, so a row of unknown kind
// keeps just the common fields.
void ReadPart(const PartRow& p, const TextureNames& tex, const MenuLayout& layout, const char* path,
              WndInfoItem* item) {
  item->kind = PartKindOf(p.Text(0));
  p.Copy(item->name, 1);
  const int32_t appear = p.E(11);
  // An effect number outside 1 to 5 is stored as 0, so 6 reads as 0; the inactive effect below
  // does the same outside 1 and 2.
  item->appearEffect = appear >= 1 && appear <= 5 ? appear : 0;
  const int32_t inactive = p.E(12);
  item->inactiveEffect = inactive == 1 || inactive == 2 ? inactive : 0;
  item->takeOverFlags = static_cast<uint32_t>(p.E(20));
  item->blend = p.I(23);
  item->partValue = p.I(24);
  switch (item->kind) {
    case kPartImage: {
      WndInfoImage& b = item->image;
      ReadTextured(p, tex, &b);
      b.focusEffects = static_cast<uint32_t>(p.E(13));
      b.readyEffects = static_cast<uint32_t>(p.E(14));
      b.rotation = p.F(15) * kDegreesToRadians;
      break;
    }
    case kPartButton:
    case kPartSelectButton: {
      WndInfoButton& b = item->button;
      ReadTextured(p, tex, &b);
      b.focusEffects = static_cast<uint32_t>(p.E(13));
      b.readyEffects = static_cast<uint32_t>(p.E(14));
      b.partId = ReadPartId(p, path);
      b.buttonNo = item->kind == kPartSelectButton ? 1 : 0;
      ReadHit(p, &b);
      break;
    }
    case kPartSubMenu: {
      WndInfoSubMenu& b = item->sub;
      // The block found may not be filled yet, or may be the very one this row belongs to; the
      // pointer holds all the same, because the array is not moved while loading. Cycles are left
      // for the factory to stop, and an unknown name gives null.
      b.menu = FindWndInfo(&layout, p.Text(2));
      b.x = p.F(3);
      b.y = p.F(4);
      b.width = p.F(5);
      b.height = p.F(6);
      b.cursorX = p.F(7);
      b.cursorY = p.F(8);
      b.focusEffects = static_cast<uint32_t>(p.E(13));
      b.readyEffects = static_cast<uint32_t>(p.E(14));
      b.partId = ReadPartId(p, path);
      // Part id 0 means no touch region, so such a nested menu is not made a button either.
      b.buttonNo = b.partId > 0 ? 1 : 0;
      ReadHit(p, &b);
      break;
    }
    case kPartWindow: {
      WndInfoWindow& b = item->window;
      ReadTextured(p, tex, &b);
      b.fillColour = p.H(13);
      b.outlineWidth = p.I(14);
      const int32_t style = p.E(15);
      // Styles 0 to 3 become draw kinds 2 to 5; anything else becomes 0.
      b.drawKind = style >= 0 && style <= 3 ? style + 2 : 0;
      // The table has both x values before both y values, so columns 16 and 17 are not the x and y
      // of one cut.
      b.cut1X = p.F(16);
      b.cut2X = p.F(17);
      b.cut1Y = p.F(18);
      b.cut2Y = p.F(19);
      break;
    }
    case kPartText: {
      WndInfoText& b = item->text;
      // Column 2 is the text itself here, where textured and nested parts have the name of a
      // texture or a block.
      p.Copy(b.text, 2);
      b.x = p.F(3);
      b.y = p.F(4);
      b.textBoxWidth = p.F(5);
      b.textStyle = p.I(6);
      b.textAlign = p.I(7);
      b.textColour = p.H(15);
      b.textSize = p.F(16);
      b.textScale = p.F(17);
      b.textMaxWidth = p.F(18);
      break;
    }
    case kPartBelt: {
      WndInfoBelt& b = item->belt;
      p.Copy(b.text, 2);
      b.x = p.F(3);
      b.y = p.F(4);
      b.width = p.F(5);
      b.height = p.F(6);
      b.textX = p.F(7);
      b.textY = p.F(8);
      b.cut1X = p.F(9);
      b.cut2X = p.F(10);
      b.fillColour = p.H(13);
      b.textColour = p.H(15);
      b.textSize = p.F(16);
      b.textScale = p.F(17);
      b.textStyle = p.I(18);
      break;
    }
    default:
      break;
  }
}

// The size is worked out in 64 bits and refused above UINT32_MAX, since MemAlloc is given 32 bits.
// Null stands for an empty list as well as for a failed allocation, so callers treat the two
// alike. The caller frees the block with MemFree.
void* ZeroedArray(uint64_t count, uint64_t size, const char* tag) {
  const uint64_t bytes = count * size;
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* block = MemAlloc(static_cast<uint32_t>(bytes), tag);
  if (block != nullptr) std::memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

void LoadTextures(const CsvTable& table, const RowLists& lists, MenuLayout* layout, const char** names) {
  // Slot i of names and slot i of the handles belong to the same TEX row. A texture that cannot be
  // loaded keeps its slot with -1; leaving it out would shift the index of each one after it.
  for (int32_t i = 0; i < lists.texCount; ++i) {
    const int32_t row = lists.texRows[i];
    names[i] = table.GetCell(1, row);
    const char* file = table.GetCell(2, row);
    int32_t handle = -1;
    if (layout->tex != nullptr && file != nullptr) handle = layout->tex->LoadFile(LangOrDataPath(file), 0, 0);
    layout->textures[i] = handle >= 0 ? handle : -1;
  }
}

void LoadBlocks(const CsvTable& table, int32_t header, const RowLists& lists, const TextureNames& tex,
                const char* path, MenuLayout* layout) {
  // Every name first, so that a nested menu may name a block further down.
  for (int32_t i = 0; i < layout->windowCount; ++i)
    table.GetString(layout->windows[i].name, 1, lists.blockRows[i]);
  for (int32_t i = 0; i < layout->windowCount; ++i) {
    WndInfo& info = layout->windows[i];
    const int32_t row = lists.blockRows[i];
    const char* key = table.GetCell(2, row);
    info.menuWord = MenuClassKeyToType(key != nullptr ? key : "");
    info.clipLeft = table.GetFloat(3, row);
    info.clipTop = table.GetFloat(4, row);
    info.clipRight = table.GetFloat(5, row);
    info.clipBottom = table.GetFloat(6, row);
    info.userWord = table.GetInt(7, row);
    info.focusEnabled = table.GetInt(8, row);
    const int32_t parts = lists.blockParts[i];
    if (parts == 0) continue;
    info.items = static_cast<WndInfoItem*>(ZeroedArray(static_cast<uint64_t>(parts), sizeof(WndInfoItem), "wndinfoitem"));
    if (info.items == nullptr) continue;
    // Set once the allocation has succeeded: a block without parts, or without memory for them,
    // keeps count 0 and null items, and the factory then makes its window without children.
    info.itemCount = parts;
    for (int32_t k = 0; k < parts; ++k) {
      // The block's start turns k into a place in the shared list: start 3 and k 2 read
      // partRows[5].
      const PartRow part(table, header, lists.partRows[lists.blockFirst[i] + k]);
      ReadPart(part, tex, *layout, path, &info.items[k]);
    }
  }
}

}  // namespace

// False means that the table could not be read. An empty table, or a list that got no memory,
// leaves the arrays concerned empty and still gives true, so a wanted block can be missing after a
// true.
bool MenuLayout::Load(const char* path, CGLOBAL* global, CTexMgr* texMgr) {
  // A second Load replaces the first, which ends all pointers to the old blocks.
  if (windows != nullptr || textures != nullptr) Release();
  owner = global;
  tex = texMgr;
  CsvTable table;
  // The file read, named by the bad rows; kept before more paths are made.
  char file[kPathChars];
  if (!MakeTbbPath(path, file, sizeof file)) file[0] = '\0';
  // The table reader says what it refused; the game cannot start without it.
  if (LoadTbbAt(&table, path) == 0) return false;
  // The evaluated cells of the part rows need this header, so it is released after the blocks have
  // been read.
  const int32_t header = LoadTableHeader(GetPathRing().MakeLangPath("script/inccc.scp"));

  int32_t columns = 0;
  int32_t rows = 0;
  table.GetSize(&columns, &rows);
  // One allocation holds five lists of equal length: with 100 rows it is 500 integers, and the
  // lists start at 0, 100, 200, 300 and 400.
  auto* rowBlock = static_cast<int32_t*>(ZeroedArray(static_cast<uint64_t>(rows) * 5, sizeof(int32_t), "listtmp"));
  if (rowBlock != nullptr) {
    RowLists lists{rowBlock, rowBlock + rows, rowBlock + 2 * rows, rowBlock + 3 * rows, rowBlock + 4 * rows};
    ScanRows(table, rows, &lists);
    textures = static_cast<int32_t*>(ZeroedArray(static_cast<uint64_t>(lists.texCount), sizeof(int32_t), "menutex"));
    textureCount = textures != nullptr ? lists.texCount : 0;
    windows = static_cast<WndInfo*>(ZeroedArray(static_cast<uint64_t>(lists.blockCount), sizeof(WndInfo), "wndinfo"));
    windowCount = windows != nullptr ? lists.blockCount : 0;
    auto* names =
        static_cast<const char**>(ZeroedArray(static_cast<uint64_t>(lists.texCount), sizeof(char*), "tmptexname"));
    // Names and handles are of use just together. If either is missing, as when the table has no
    // TEX rows, the count becomes 0 and parts find no texture instead of an index into an array
    // that is not there.
    if (names == nullptr || textures == nullptr) {
      if (textures != nullptr) MemFree(textures);
      textures = nullptr;
      textureCount = 0;
    } else {
      LoadTextures(table, lists, this, names);
    }
    LoadBlocks(table, header, lists, TextureNames{names, textureCount}, file, this);
    // The parts hold indexes by now, so the names can go; they have to be done with before the
    // table they came from is released.
    if (names != nullptr) MemFree(names);
    MemFree(rowBlock);
  }
  ReleaseTableHeader(header);
  table.Release();
  return true;
}

// Works from the inside out: the handles before the array that lists them, and each block's items
// before the blocks. Clearing the pointers and counts makes a second call find nothing to free and
// tells Load that the layout is empty.
void MenuLayout::Release() {
  if (CGLOBAL* global = GetGlobalObject()) {
    for (int32_t i = 0; i < textureCount; ++i) global->AtodeReleaseTexture(textures[i]);
  }
  for (int32_t i = 0; windows != nullptr && i < windowCount; ++i) {
    if (windows[i].items != nullptr) MemFree(windows[i].items);
  }
  if (windows != nullptr) MemFree(windows);
  if (textures != nullptr) MemFree(textures);
  windows = nullptr;
  textures = nullptr;
  windowCount = 0;
  textureCount = 0;
}

// The first of several equal names wins. A TEX row without a name cell keeps its index but is
// skipped here.
int32_t MenuLayout::FindTexture(const char* const* names, int32_t count, const char* name) {
  if (names == nullptr || name == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (names[i] != nullptr && std::strcmp(names[i], name) == 0) return i;
  }
  return -1;
}

// Matches with exact case, and of two blocks with the same name finds the earlier. The result
// points into the layout's own array, so it must not be kept past Release.
const WndInfo* FindWndInfo(const MenuLayout* layout, const char* name) {
  if (layout == nullptr || name == nullptr) return nullptr;
  for (int32_t i = 0; i < layout->windowCount; ++i) {
    if (std::strcmp(layout->windows[i].name, name) == 0) return &layout->windows[i];
  }
  return nullptr;
}

// Type 0 is the answer for null and for a key that is not listed, so a misspelt key raises no
// error and gives a plain window.
int32_t MenuClassKeyToType(const char* key) {
  if (key == nullptr) return 0;
  for (const ClassKey& k : kClassKeys) {
    if (std::strcmp(k.key, key) == 0) return k.type;
  }
  return 0;
}
