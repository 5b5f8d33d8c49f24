// The diary: one menu of six pages under a row of tabs (story, quests,
// monster and material libraries, manual, records). The story page lists
// the stories reached, the quest page the known quests under group
// headings; each shows the selected entry beside a contents pane.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/menu_window.h"

struct DiaryTables;
struct GameFlags;
struct StoryEntry;
struct StoryLine;
struct QuestEntry;
class CKrQuiDiaryListMenu;
class CKrQuiTab;


// The game flag's value; 0 without a game or for a negative id.
int32_t DiaryFlag(int32_t id);

// Whether the part is still in the owner's tree. A part the pool destroyed
// leaves its slot cleared but the owner's pointer to it stale, so the tree
// is searched by pointer without touching the part.
bool HoldsPart(const CKrQuiWindowBase* owner, const CKrQuiWindowBase* part);
// The part while the owner holds it, else null.
template <class T>
T* HeldPart(const CKrQuiWindowBase* owner, T* part) {
  return HoldsPart(owner, part) ? part : nullptr;
}

// Tab ids of the six pages.
enum DiaryTab : int32_t {
  kDiaryStory = 146,
  kDiaryQuest = 147,
  kDiaryMonster = 148,
  kDiaryMaterial = 149,
  kDiaryManual = 150,
  kDiaryRecord = 151,
};

// Ordering of two story lines by their flag values: reached values (not 0)
// first, smaller first; two equal values (two zeros among them) keep file
// order. A strict weak order.
bool StoryLineOrder(int32_t valueA, int32_t fileA, int32_t valueB, int32_t fileB);

// One story of the view: its lines sorted by StoryLineOrder.
struct StoryViewEntry {
  const StoryEntry* story = nullptr;
  int32_t tableIndex = 0;
  std::vector<const StoryLine*> lines;
};

// The stories sorted by the flag value of their earliest reached line,
// stories with none last, table order breaking ties. Built once from the
// flags of the moment.
struct StoryView {
  std::vector<StoryViewEntry> entries;

  void Build(const DiaryTables& tables, const GameFlags& flags);
  // Lines of the entry shown: the leading run of sorted lines above 0.
  int32_t ReachedLines(int32_t index, const GameFlags& flags) const;
};

// The contents pane beside a list: rows of 36 units built from a row block
// of the layout, 10 in view, scrolled by the zoom axis, a drag begun over it,
// or the wheel over it, with springs at both ends.
class CKrQuiStoryContents : public CKrQuiWindowBase {
public:
  static constexpr float kRowHeight = 36.0f;
  static constexpr int32_t kVisibleRows = 10;

  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  // The lowest scroll: 0 with 10 rows or fewer.
  virtual float LowestScroll() const;
  // Releases the rows built before; true when there were any.
  bool ReleaseRows();

  int32_t shownIndex = 0;
  int32_t rows = 0;
  float scroll = 0.0f;
  float velocity = 0.0f;

protected:
  virtual bool DrawsScrollBar() const { return rows > kVisibleRows; }
  // The pad, drag and wheel input of one update, setting the velocity.
  virtual void ReadScrollInput(float lowest);
  // The velocity for a pad speed, kept within the scroll range.
  void SetScrollSpeed(float speed, float lowest);
  bool InsideTouchRect(float x, float y) const;
  // Whether the zoom axis and drags move the pane: more rows than in view.
  virtual bool Scrolls() const { return rows > kVisibleRows; }
};

class CKrQuiQuestContents : public CKrQuiStoryContents {
public:
  CKrQuiQuestContents() { shownIndex = -1; }

protected:
  bool DrawsScrollBar() const override { return rows > kVisibleRows && shownIndex >= 0; }
};

// Rebuild a pane's rows for a story of the view (with `blank`, its rows
// built empty), or a quest of the tables.
struct WindowParams;
struct WndInfo;
// The parameter block of a row block, as the factory makes one for a menu.
void RowBlockParams(const WndInfo* info, WindowParams* p);
void FillStoryContents(CKrQuiStoryContents* contents, int32_t index, const StoryView& view, bool blank = false);
void FillQuestContents(CKrQuiQuestContents* contents, int32_t index, const DiaryTables& tables);

class CKrQuiStoryMenu : public CKrQuiWindowBase {
public:
  CKrQuiStoryMenu();
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  void SelectStory(int32_t index);

  StoryView view;
  CKrQuiDiaryListMenu* list = nullptr;
  CKrQuiStoryContents* contents = nullptr;
  CKrQuiWindowBase* title = nullptr;
  CKrQuiWindowBase* scrollMessage = nullptr;
  int32_t currentStory = 0;
};

class CKrQuiQuestMenu : public CKrQuiWindowBase {
public:
  void Release(int32_t recursive) override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  void SelectQuest(int32_t index);

  CKrQuiDiaryListMenu* list = nullptr;
  CKrQuiQuestContents* contents = nullptr;
  CKrQuiWindowBase* title = nullptr;
  CKrQuiWindowBase* completedMark = nullptr;
  CKrQuiWindowBase* failedMark = nullptr;
  CKrQuiWindowBase* scrollMessage = nullptr;
  int32_t currentQuest = -1;

protected:
  // Finds the parts under the list's and the contents' names.
  void FindParts(const char* listName, const char* contentsName);
  // Drops the parts the pool has destroyed.
  void HoldParts();
  // The completed and failed marks of the quest, and the scroll message
  // while the contents is longer than the view.
  void ShowMarks(const QuestEntry& quest);
};

class CKrQuiDiaryTopMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kPages = 6;

  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void ShowDiaryPage(int32_t tabId, int32_t storyIndex);

  CKrQuiTab* tab = nullptr;
  // In tab order: story, quest, monster, material, manual, record.
  CKrQuiWindowBase* pages[kPages] = {};
  int32_t pressState = -1;
  int32_t pressKind = 0;
  CKrQuiWindowBase* pressedPart = nullptr;
  int32_t shownPage = 0;

private:
  void DisableTab(int32_t id);
};

void RegisterDiaryClasses();
