// The diary's two libraries. The monster page lists the defeated monsters
// under area headings and shows the selected one's picture, base values,
// weakness and drops, with dashes for what the player has not learned; the
// material page lists the seen materials under group headings and shows
// the selected one's icon, places and the monsters that drop it.
#pragma once

#include <cstdint>

#include "menu/diary_menu.h"
#include "ui/menu_window.h"

struct MaterialEntry;
struct MonsterEntry;
struct ReadRequest;
struct StatusRecord;
class CKrQuiDiaryListMenu;

// Knowledge bits of a monster.
enum MonsterInfoBit : uint16_t {
  kInfoLevel = 0x01,
  kInfoHp = 0x02,
  kInfoStr = 0x04,
  kInfoDef = 0x08,
  kInfoMoney = 0x10,
  kInfoExp = 0x20,
  kInfoItem = 0x40,
  kInfoRare = 0x80,
  kInfoRare2 = 0x100,
};

class CKrQuiMonsterContents : public CKrQuiWindowBase {
public:
  static constexpr float kFadeSteps = 7.0f;
  static constexpr int32_t kParts = 13;

  // Takes a read-request holder for the pictures.
  CKrQuiMonsterContents();
  ~CKrQuiMonsterContents() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  // The part of index k of kPartNames.
  CKrQuiWindowBase* PartAt(int32_t k) const { return parts[k]; }
  static const char* const kPartNames[kParts];

  int32_t shownIndex = -1;
  int32_t picture = -1;
  const char* code = nullptr;
  uint32_t readNumber = 0;
  float pictureFade = 0.0f;
  ReadRequest* readRequest = nullptr;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  CKrQuiWindowBase* parts[kParts] = {};
  int32_t weakness = 0;  // 0 none shown yet, -1 no weakness, else 24..26
  int32_t drawnPicture = -1;

private:
  void LoadPicture();
};

class CKrQuiMonsterMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;

  int32_t count = 0;
  const MonsterEntry* table = nullptr;
  CKrQuiDiaryListMenu* list = nullptr;
  CKrQuiMonsterContents* contents = nullptr;
  int32_t shownEntry = -1;
};

// The monsters that drop one item, in two columns of names.
class CKrQuiDropMonsListMenu : public CKrQuiWindowBase {
public:
  ~CKrQuiDropMonsListMenu() override;
  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  void FreeList();

  int32_t itemId = 0;
  CKrQuiWindowBase* backWindow = nullptr;
  const StatusRecord** records = nullptr;
  int32_t* known = nullptr;
  int32_t count = 0;
};

// The material's pane: scrolls only while its drop list is long, down to
// the drop list's bottom.
class CKrQuiMaterialContents : public CKrQuiStoryContents {
public:
  CKrQuiMaterialContents() { shownIndex = -1; }
  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  float LowestScroll() const override { return lowestScroll; }
  // The drop list of the item, shown at most `on`, and the scroll range.
  // 0 no monster drops it, 1 a few, 2 enough to scroll.
  int32_t FillDropList(int32_t item, int32_t on);

  CKrQuiWindowBase* places[3] = {};
  CKrQuiWindowBase* message = nullptr;
  CKrQuiWindowBase* iconWindow = nullptr;
  CKrQuiDropMonsListMenu* dropList = nullptr;
  int32_t icon = -1;
  int32_t scrollEnabled = 0;
  float lowestScroll = 0.0f;

protected:
  bool DrawsScrollBar() const override { return false; }
  bool Scrolls() const override { return scrollEnabled != 0; }
};

class CKrQuiMaterialMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  void SelectMaterial(int32_t index);

  int32_t count = 0;
  const MaterialEntry* table = nullptr;
  CKrQuiDiaryListMenu* list = nullptr;
  CKrQuiMaterialContents* contents = nullptr;
  CKrQuiWindowBase* title = nullptr;
  CKrQuiWindowBase* scrollMessage = nullptr;
  int32_t scrollFlag = 0;
  int32_t shownEntry = -1;
};

void FillMonsterContents(CKrQuiMonsterContents* contents, int32_t index, const MonsterEntry* table, int32_t count);
// 0 nothing changed, 1 shown, 2 shown and scrolling.
int32_t FillMaterialContents(CKrQuiMaterialContents* contents, int32_t index, const MaterialEntry* table,
                             int32_t count);
// 0 none, 1 up to four monsters, 2 five or more.
int32_t FillDropMonsterList(CKrQuiDropMonsListMenu* list, int32_t item);

void RegisterDiaryLibraryClasses();
