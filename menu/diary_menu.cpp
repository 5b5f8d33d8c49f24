/*
 * Runs the diary window: a tab row that shows one of six pages, and the story and quest pages with
 * their scrolling text panes. Stories and quests come from the game's tables, and the game flags
 * decide what is listed and how many lines appear. A page binds its parts, fills its list, then
 * polls the list's cursor in Update and refills its pane when the id changes; the top menu polls
 * the tab row the same way. The last page and story are kept in the game scene, so a reopened
 * diary returns there. Rows are built from layout blocks, and their slots must be allocated before
 * building.
 */
#include "menu/diary_menu.h"

#include <algorithm>
#include <cstdio>

#include "core/table/text_db.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "menu/diary_library.h"
#include "menu/diary_records.h"
#include "menu/quest_board.h"
#include "menu/diary_tables.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

namespace {

// Where the diary reopens, kept in the game scene; without one it opens on
// the tab row's current page and the last story.
int32_t LastPage() {
  const GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->DiaryLastPage : 0;
}
// The -1 is passed on to SelectStory, which turns any negative index into one taken from the
// list's length.
int32_t LastStory() {
  const GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->DiaryLastStory : -1;
}

// Press kinds and part ids meet in the top menu's Update: a press closes the diary when the part
// is kExitPart and the kind is kDecide.
constexpr int32_t kDecide = 3;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kExitPart = 1;
// Values of a quest's own flag. Zero means not listed, and any other value than these two is a
// quest without a mark unless its fail flag is raised.
constexpr int32_t kQuestDone = 99;
constexpr int32_t kQuestFailed = 3;
// Compared with the full line count of a story, reached or not.
constexpr int32_t kScrollMessageLines = 10;
// Added to a quest group of 1 to 7, so the headings use texts 177 to 183.
constexpr int32_t kGroupTextBase = 176;

// A negative id stands for no flag and reads as 0, so it never reaches the unsigned cast.
int32_t FlagValue(const GameFlags& flags, int32_t id) {
  return id < 0 ? 0 : static_cast<int32_t>(flags.GetFlag(static_cast<uint32_t>(id)));
}

const GameFlags* Flags() {
  const CGame* game = GetWindowGame();
  return game != nullptr ? &game->flags : nullptr;
}

int32_t Flag(int32_t id) { return DiaryFlag(id); }

const DiaryTables* Tables() {
  const CGame* game = GetWindowGame();
  return game != nullptr ? &game->diary : nullptr;
}

// Tolerates a null window, because parts missing from the layout stay null in the pages.
void ShowPart(CKrQuiWindowBase* window, bool on) {
  if (window != nullptr) window->Show(on ? 1 : 0, 0, 1);
}

// Two lines of one story by flag value, then by place in the file.
bool LineBefore(const StoryLine* base, const StoryLine* a, const StoryLine* b, const GameFlags& flags) {
  return StoryLineOrder(FlagValue(flags, a->flag), static_cast<int32_t>(a - base), FlagValue(flags, b->flag),
                        static_cast<int32_t>(b - base));
}


}  // namespace

// Starts from default parameters and takes over just the block's menu word, clip rectangle and
// name. The same result serves as parent parameters for each part built from that block.
void RowBlockParams(const WndInfo* info, WindowParams* p) {
  InitWndParams(p);
  p->menuWord = info->menuWord;
  p->clipLeft = info->clipLeft;
  p->clipTop = info->clipTop;
  p->clipRight = info->clipRight;
  p->clipBottom = info->clipBottom;
  SetName(p, info->name);
}

namespace {

// Fills a pane's child slots in order. AllocChildren must have made room first, and one builder
// has to serve the whole fill, since next carries the slot position across rows and fixed parts.
struct RowBuilder {
  CKrQuiStoryContents* contents;
  const MenuLayout* layout;
  TextRenderer* text;
  bool immediate;
  int32_t next = 0;

  // One part of the block, placed in the next slot; null when none was made.
  CKrQuiWindowBase* Build(const WndInfo* info, int32_t item, const WindowParams* params, int32_t row) {
    CKrQuiWindowBase* w = CreatePartWindow(layout, &info->items[item], text, params);
    if (w == nullptr) return nullptr;
    // Row parts get their row number appended and move down by it: in row 3 a part named X becomes
    // X3 and sits three row heights lower. With row -1 the name and place stay as laid out, which
    // lets FillQuestContents find the fixed parts by their plain names.
    if (row >= 0) {
      char name[kWindowNameChars + 16];  // SetName keeps the first 31
      std::snprintf(name, sizeof name, "%s%d", w->params.name, row);
      SetName(&w->params, name);
      w->params.y += CKrQuiStoryContents::kRowHeight * static_cast<float>(row);
    }
    // Slots are used up only by parts that were made, so a failed part leaves no gap and the spare
    // slots end up last.
    contents->SetChild(next++, w);
    return w;
  }
};

// Parts are bound before they are shown. The immediate hide gives the following show a hidden part
// to start from, and alpha is set last so that neither Show call decides its starting value.
void ShowRowPart(CKrQuiWindowBase* w, bool immediate) {
  w->BindParts();
  w->Show(0, 1, 1);
  w->Show(1, immediate ? 1 : 0, 1);
  w->SetAlpha(0.0f);
}

TextRenderer* Text() {
  const CGame* game = GetWindowGame();
  return game != nullptr ? game->text : nullptr;
}

const MenuLayout* Layout() {
  const CGame* game = GetWindowGame();
  return game != nullptr ? &game->menuLayout : nullptr;
}

}  // namespace

int32_t DiaryFlag(int32_t id) {
  const GameFlags* flags = Flags();
  return flags != nullptr ? FlagValue(*flags, id) : 0;
}

// Searches the whole tree below owner, not owner itself. The part is compared by address and never
// read through, so the question can be asked about a pointer whose window may already be gone.
bool HoldsPart(const CKrQuiWindowBase* owner, const CKrQuiWindowBase* part) {
  if (part == nullptr) return false;
  for (int32_t i = 0; i < owner->ChildCount(); ++i) {
    const CKrQuiWindowBase* child = owner->GetChild(i);
    if (child != nullptr && (child == part || HoldsPart(child, part))) return true;
  }
  return false;
}

// Orders by flag value with zeros last. Values 5, 0, 2, 0 at file places 0 to 3 give the order 2,
// 0, 1, 3. The sorts need a strict ordering, so no item may come before itself.
bool StoryLineOrder(int32_t valueA, int32_t fileA, int32_t valueB, int32_t fileB) {
  // Two equal values, two zeros among them, fall to file order: a zero
  // against a zero must not sort each after the other.
  if (valueA == valueB) return fileA < fileB;
  if (valueA == 0) return false;
  if (valueB == 0) return true;
  return valueA < valueB;
}

// Rebuilds the sorted view from scratch. The entries keep pointers into the tables, which must
// therefore outlive the view. A position in entries is the story index used by the page, its list
// and the scene; tableIndex is the place in the table.
void StoryView::Build(const DiaryTables& tables, const GameFlags& flags) {
  entries.clear();
  if (tables.stories == nullptr) return;
  entries.resize(static_cast<size_t>(std::max(0, tables.storyCount)));
  for (int32_t s = 0; s < tables.storyCount; ++s) {
    StoryViewEntry& e = entries[static_cast<size_t>(s)];
    e.story = &tables.stories[s];
    e.tableIndex = s;
    // A story without lines keeps its entry with an empty line list, so the later code must check
    // before using a first line.
    const int32_t count = e.story->lines != nullptr ? std::max(0, e.story->lineCount) : 0;
    for (int32_t l = 0; l < count; ++l) e.lines.push_back(&e.story->lines[l]);
    std::stable_sort(e.lines.begin(), e.lines.end(),
                     [&](const StoryLine* a, const StoryLine* b) { return LineBefore(e.story->lines, a, b, flags); });
  }
  // A story is placed by its first sorted line, which carries its lowest flag value above zero:
  // lines valued 0, 7 and 4 place it at 4. Stories not yet begun count as 0 and go to the end in
  // table order. The inner sort must therefore be done first.
  std::stable_sort(entries.begin(), entries.end(), [&flags](const StoryViewEntry& a, const StoryViewEntry& b) {
    const int32_t va = a.lines.empty() ? 0 : FlagValue(flags, a.lines.front()->flag);
    const int32_t vb = b.lines.empty() ? 0 : FlagValue(flags, b.lines.front()->flag);
    return StoryLineOrder(va, a.tableIndex, vb, b.tableIndex);
  });
}

// Counts the leading lines whose flag is above zero: 2, 5, 0 gives 2. Stopping at the first zero
// works because Build sorted zeros last, so the count relies on the order still matching the
// flags. An index out of range gives 0, which callers use as their bounds check.
int32_t StoryView::ReachedLines(int32_t index, const GameFlags& flags) const {
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return 0;
  int32_t reached = 0;
  for (const StoryLine* line : entries[static_cast<size_t>(index)].lines) {
    if (FlagValue(flags, line->flag) <= 0) break;
    ++reached;
  }
  return reached;
}

// ---- the contents panes ---------------------------------------------------------------------------

float CKrQuiStoryContents::LowestScroll() const {
  // Scroll runs from 0 at the top down to this negative limit. Three rows more than fit give minus
  // three row heights; a page that fits gives 0 and has no range.
  return -kRowHeight * static_cast<float>(std::max(0, rows - kVisibleRows));
}

// Releases the children and empties the slots before dropping the slot array, so no slot keeps a
// released window. The result tells whether the pane had content, which FillQuestContents uses to
// show a refill at once.
bool CKrQuiStoryContents::ReleaseRows() {
  const int32_t n = ChildCount();
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    CKrQuiWindowBase* child = GetChild(i);
    if (child == nullptr) continue;
    any = true;
    child->Release(1);
    SetChild(i, nullptr);
  }
  AllocChildren(0);
  return any;
}

// Takes the pane's screen position and own scroll offset into account; the edges themselves count
// as outside.
bool CKrQuiStoryContents::InsideTouchRect(float x, float y) const {
  const float left = params.x + screenX + params.scrollX;
  const float top = params.y + screenY + params.scrollY;
  return x > left + params.hitLeft && x < left + params.hitRight && y > top + params.hitTop &&
         y < top + params.hitBottom;
}

int32_t CKrQuiStoryContents::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // Read before the base update, which may change it. If it was already set, this call leaves
  // scroll, speed and input alone, so a second call does not move the pane again.
  const bool already = drawPending != 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (already) return result;
  const float lowest = LowestScroll();
  // Input comes before the movement, so a new speed takes effect in the same update.
  ReadScrollInput(lowest);
  if (velocity != 0.0f) {
    scroll += static_cast<float>(GetFrameStep()) * velocity;
    velocity = StepScale(velocity, 0.9f);
  }
  // Past the top the speed is pulled back in proportion to the overshoot: at scroll 10 the target
  // is -2. Below 0.1 the pane snaps to 0 and stops, so it does not creep towards the edge forever.
  if (scroll > 0.0f) {
    velocity = StepTowards(velocity, 0.5f, -0.2f * scroll);
    if (scroll < 0.1f) scroll = velocity = 0.0f;
  }
  // The same pull at the bottom: with a limit of -60 and scroll at -70 the target speed is +2, and
  // within 0.1 of the limit the pane snaps to it.
  if (scroll < lowest) {
    velocity = StepTowards(velocity, 0.5f, -0.2f * (scroll - lowest));
    if (scroll > lowest - 0.1f) {
      scroll = lowest;
      velocity = 0.0f;
    }
  }
  // The scroll offset goes to the direct children, not to the pane's own params, so the touch
  // rectangle stays in place while the rows move.
  const int32_t n = ChildCount();
  for (int32_t i = 0; i < n; ++i) {
    if (CKrQuiWindowBase* child = GetChild(i)) child->params.scrollY = scroll;
  }
  return result;
}

void CKrQuiStoryContents::ReadScrollInput(float lowest) {
  const TouchGesture* gesture = WindowGesture();
  if (!WindowPointerMode()) {
    // The axis replaces the speed on each update, so releasing it stops the pane instead of
    // letting it glide. A drag or the wheel works on the existing speed through its pointer.
    if (Scrolls()) SetScrollSpeed(MenuZoomAxis(), lowest);
  } else if (gesture != nullptr) {
    if (gesture->GetDragState() != 0 && Scrolls()) {
      PullScrollTowardsDrag(*gesture, [this](float x, float y) { return InsideTouchRect(x, y); }, &velocity);
    } else {
      // The wheel counts only with the pointer over the pane. The pointer position is doubled to
      // match the coordinates of the touch rectangle.
      float px = 0.0f;
      float py = 0.0f;
      gesture->GetPointerPos(&px, &py);
      if (InsideTouchRect(px * 2.0f, py * 2.0f)) MenuWheelScroll(&velocity);
    }
  }
}

// Limits the speed so that one full step lands on the edge. At scroll -10 with speed 1, 24 would
// pass the top, so the speed becomes 10 and the pane ends at 0.
void CKrQuiStoryContents::SetScrollSpeed(float speed, float lowest) {
  velocity = speed * 24.0f;
  if (scroll + velocity > 0.0f) velocity = -scroll;
  if (scroll + velocity < lowest) velocity = lowest - scroll;
}

// A pane faded out is marked as not drawn and skips both its rows and its scroll bar.
void CKrQuiStoryContents::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (alpha < 0.0001f) {
    ClearDrawn();
    return;
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (!DrawsScrollBar()) return;
  // The bar marks the stretch from -scroll to 360 - scroll as shares of the full row height. With
  // a total of 720 and scroll at -180 it runs from 0.25 to 0.75.
  const float total = kRowHeight * static_cast<float>(rows);
  DrawScrollBar(graphics, tex, screenX + params.x + 644.0f, screenY + params.y - 12.0f, 366, alpha,
                -scroll / total, (360.0f - scroll) / total);
}

// The index is a position in the sorted view. With blank set the pane still gets its full set of
// rows, but without text.
void FillStoryContents(CKrQuiStoryContents* contents, int32_t index, const StoryView& view, bool blank) {
  if (contents == nullptr) return;
  // A hidden pane marked for deletion is left alone, so no new rows are built into a window on its
  // way out.
  if (contents->IsVisible() == 0 && contents->deleteMark != 0) return;
  contents->ReleaseRows();
  index = std::max(0, index);
  const GameFlags* flags = Flags();
  const int32_t reached = flags != nullptr && !blank ? view.ReachedLines(index, *flags) : 0;
  const MenuLayout* layout = Layout();
  const WndInfo* info = layout != nullptr ? FindWndInfo(layout, "STORYCONTENTSMODEL") : nullptr;
  contents->shownIndex = index;
  contents->scroll = contents->velocity = 0.0f;
  // Without its row block the pane builds no rows.
  contents->rows = info != nullptr ? std::max(CKrQuiStoryContents::kVisibleRows, reached) : 0;
  if (info == nullptr || info->itemCount < 1) return;
  WindowParams params;
  RowBlockParams(info, &params);
  // One slot for each block part in each row; the builder fills them in the same order.
  contents->AllocChildren(contents->rows * info->itemCount);
  RowBuilder build{contents, layout, Text(), false};
  for (int32_t r = 0; r < contents->rows; ++r) {
    for (int32_t item = 0; item < info->itemCount; ++item) {
      CKrQuiWindowBase* w = build.Build(info, item, &params, r);
      if (w == nullptr) continue;
      // The test r < reached also guards the index: reached is 0 for an index outside the view, so
      // entries is not touched then.
      if (info->items[item].kind == kPartText)
        w->SetText(r < reached ? view.entries[static_cast<size_t>(index)].lines[static_cast<size_t>(r)]->text : "");
      ShowRowPart(w, false);
    }
  }
}

// Rows run in a fixed order: client, reward, first separator, details, second separator, reached
// log lines, then blanks. With 2 details and 3 log lines, rows 3 and 4 hold details, row 5 the
// separator and rows 6 to 8 the log.
void FillQuestContents(CKrQuiQuestContents* contents, int32_t index, const DiaryTables& tables) {
  if (contents == nullptr) return;
  if (contents->IsVisible() == 0 && contents->deleteMark != 0) return;
  const bool refill = contents->ReleaseRows();
  const MenuLayout* layout = Layout();
  const WndInfo* row = layout != nullptr ? FindWndInfo(layout, "QUESTCONTENTSMODEL") : nullptr;
  const WndInfo* fixed = layout != nullptr ? FindWndInfo(layout, "QUESTADDITEM") : nullptr;
  contents->shownIndex = index;
  contents->scroll = contents->velocity = 0.0f;
  contents->rows = 0;
  // Without its row block the pane builds no rows.
  if (row == nullptr || row->itemCount < 1) return;
  WindowParams rowParams;
  RowBlockParams(row, &rowParams);
  RowBuilder build{contents, layout, Text(), refill};
  const QuestEntry* quest = index >= 0 && index < tables.questCount && tables.quests != nullptr
                                ? &tables.quests[index]
                                : nullptr;
  // Without a valid quest the pane shows one page of rows with their texts not set, and no client
  // or reward parts.
  if (quest == nullptr) {
    contents->rows = CKrQuiStoryContents::kVisibleRows;
    contents->AllocChildren(contents->rows * row->itemCount);
    for (int32_t r = 0; r < contents->rows; ++r) {
      for (int32_t item = 0; item < row->itemCount; ++item) {
        if (CKrQuiWindowBase* w = build.Build(row, item, &rowParams, r)) ShowRowPart(w, false);
      }
    }
    return;
  }
  int32_t shownLog = 0;
  const GameMain* scene = GetGameMain();
  // While a quest board number is set, the log is left out and just the details are shown.
  const bool boardOpen = scene != nullptr && scene->QuestBoardNumber != 0;
  if (!boardOpen && quest->logLines != nullptr) {
    for (int32_t l = 0; l < quest->logCount; ++l) shownLog += Flag(quest->logLines[l].flag) >= 1 ? 1 : 0;
  }
  const int32_t details = quest->detailLines != nullptr ? std::max(0, quest->detailCount) : 0;
  // The 4 covers the client, the reward and the two separator rows; short quests are padded to a
  // full page.
  contents->rows = std::max(CKrQuiStoryContents::kVisibleRows, details + shownLog + 4);
  const int32_t fixedCount = fixed != nullptr ? fixed->itemCount : 0;
  contents->AllocChildren(contents->rows * row->itemCount + fixedCount);
  WindowParams fixedParams;
  if (fixed != nullptr) RowBlockParams(fixed, &fixedParams);
  // Adds to the part's present position, so it must run once per fill for each separator. A part
  // missing from the layout is skipped.
  const auto moveDown = [contents](const char* name, float by) {
    if (CKrQuiWindowBase* w = contents->FindByName(name, 0)) w->params.y += by;
  };
  int32_t nextLog = 0;
  for (int32_t r = 0; r < contents->rows; ++r) {
    // The fixed parts are built before the texts of row 0, because the branches below look up the
    // client, reward and separators by name among the pane's children.
    if (r == 0) {
      for (int32_t item = 0; item < fixedCount; ++item) {
        if (CKrQuiWindowBase* w = build.Build(fixed, item, &fixedParams, -1)) ShowRowPart(w, refill);
      }
    }
    for (int32_t item = 0; item < row->itemCount; ++item) {
      CKrQuiWindowBase* w = build.Build(row, item, &rowParams, r);
      if (w == nullptr) continue;
      // These branches run for each text part of a row, and they count on a block with one. A
      // second one would move the separators twice and take a further log line in the same row.
      if (row->items[item].kind == kPartText) {
        const float down = CKrQuiStoryContents::kRowHeight * static_cast<float>(r);
        if (r == 0) {
          if (CKrQuiWindowBase* client = contents->FindByName("CLIENTNAME", 0)) client->SetText(quest->client);
        } else if (r == 1) {
          if (CKrQuiWindowBase* reward = contents->FindByName("REWARDTEXT", 0)) reward->SetText(quest->reward);
        } else if (r == 2) {
          moveDown("SEPARATOR1", 2.0f * CKrQuiStoryContents::kRowHeight);
        } else if (r < details + 3) {
          // Details begin in row 3, after the client, reward and first separator, hence r - 3.
          w->SetText(quest->detailLines[r - 3]);
        } else if (r == details + 3) {
          moveDown("SEPARATOR2", down);
        } else if (r < details + 4 + shownLog) {
          while (nextLog < quest->logCount && Flag(quest->logLines[nextLog].flag) <= 0) ++nextLog;
          // The loop above skips log lines not reached, and nextLog moves past the one used, so
          // each log row continues where the last stopped. The order is that of the table; flags
          // 1, 0, 1 show the first and third lines.
          w->SetText(nextLog < quest->logCount ? quest->logLines[nextLog++].text : "");
        } else {
          w->SetText("");
        }
      }
      ShowRowPart(w, refill);
    }
  }
}

// ---- the story page -------------------------------------------------------------------------------

CKrQuiStoryMenu::CKrQuiStoryMenu() {
  // The order is settled at construction, before BindParts reads it. Flags that change later
  // affect how many lines count as reached but do not sort the view again.
  const DiaryTables* tables = Tables();
  const GameFlags* flags = Flags();
  if (tables != nullptr && flags != nullptr) view.Build(*tables, *flags);
}

void CKrQuiStoryMenu::BindParts() {
  list = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("STORYLIST", 0));
  contents = dynamic_cast<CKrQuiStoryContents*>(FindByName("SCONTENTS", 0));
  title = FindByName("TITLE", 0);
  scrollMessage = FindByName("SCROLLMSG", 0);
  std::vector<ListEntry> listed;
  for (size_t i = 0; i < view.entries.size(); ++i) {
    const StoryEntry* story = view.entries[i].story;
    // Listed by the first line of the story in the file, not the sorted one.
    if (story->lines == nullptr || story->lineCount < 1 || Flag(story->lines[0].flag) <= 0) continue;
    ListEntry entry;
    // The id is the position in the sorted view, which is what SelectStory receives back from the
    // cursor.
    entry.id = static_cast<int32_t>(i);
    entry.text = story->title;
    listed.push_back(entry);
  }
  if (list != nullptr && !listed.empty()) list->SetList(listed.data(), static_cast<int32_t>(listed.size()));
  // Done after SetList, because a negative index is resolved from the list's length. SelectStory
  // also stores the resolved index in the scene, so the search below compares with that and not
  // with -1.
  SelectStory(LastStory());
  if (list == nullptr || list->entryCount < 1) return;
  // Stays at the first entry when the remembered story is not listed.
  int32_t at = 0;
  for (int32_t i = 0; i < list->entryCount; ++i) {
    if (list->entries[i].id == LastStory()) {
      at = i;
      break;
    }
  }
  list->SetCursor(at, 1);
}

// Makes a story current, remembers it in the scene and refills the page. Update compares the
// cursor with currentStory, so it has to be set on each selection.
void CKrQuiStoryMenu::SelectStory(int32_t index) {
  if (index < 0) index = std::max(0, list != nullptr ? list->entryCount - 1 : 0);
  currentStory = index;
  if (GameMain* scene = GetGameMain()) scene->DiaryLastStory = index;
  // A table without stories shows an empty page. While none is listed the
  // list says that nothing is written yet, and the page shows no heading or
  // lines of a story beside it.
  const bool any = index < static_cast<int32_t>(view.entries.size());
  const bool listed = list == nullptr || list->entryCount > 0;
  const StoryEntry* story = any && listed ? view.entries[static_cast<size_t>(index)].story : nullptr;
  if (title != nullptr) title->SetText(story != nullptr && story->heading != nullptr ? story->heading : "");
  if (any) FillStoryContents(contents, index, view, !listed);
  ShowPart(scrollMessage, story != nullptr && story->lineCount > kScrollMessageLines);
  // Opens at the bottom, where the latest reached lines are. This must follow the fill, which
  // resets scroll and sets the row count that LowestScroll uses.
  if (contents != nullptr) {
    contents->velocity = 0.0f;
    contents->scroll = contents->LowestScroll();
  }
}

int32_t CKrQuiStoryMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  // The held pointers are checked against the window tree before their first use in the update, as
  // parts can go away between updates.
  list = HeldPart(this, list);
  contents = HeldPart(this, contents);
  title = HeldPart(this, title);
  scrollMessage = HeldPart(this, scrollMessage);
  const int32_t id = list != nullptr ? list->GetCursorId() : -1;
  // The list sends no message; a changed cursor id is the signal. The refill comes before the base
  // update, so the new rows take part in it.
  if (id != currentStory) SelectStory(id);
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

void CKrQuiStoryMenu::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  // Refilled after the base Show, so the fill sees the pane's new visibility and the current
  // flags.
  if (on != 0) SelectStory(currentStory);
}

// ---- the quest page -------------------------------------------------------------------------------

void CKrQuiQuestMenu::Release(int32_t recursive) {
  // Looked up again: while a tree is destroyed the parts may be gone before
  // the page, and their slots are cleared, not the page's own pointers.
  for (const char* name : {"FAILUREMARK", "COMPLETEMARK", "SCROLLMSG"}) {
    if (CKrQuiWindowBase* part = FindByName(name, 0)) part->Show(0, 1, 1);
  }
  failedMark = completedMark = scrollMessage = nullptr;
  CKrQuiWindowBase::Release(recursive);
}

// A part that is missing or of another class becomes null, and the page works on without it. The
// list and contents names are passed in; the title, message and marks have fixed names.
void CKrQuiQuestMenu::FindParts(const char* listName, const char* contentsName) {
  list = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName(listName, 0));
  contents = dynamic_cast<CKrQuiQuestContents*>(FindByName(contentsName, 0));
  title = FindByName("TITLE", 0);
  scrollMessage = FindByName("SCROLLMSG", 0);
  completedMark = FindByName("COMPLETEMARK", 0);
  failedMark = FindByName("FAILUREMARK", 0);
}

void CKrQuiQuestMenu::HoldParts() {
  list = HeldPart(this, list);
  contents = HeldPart(this, contents);
  title = HeldPart(this, title);
  scrollMessage = HeldPart(this, scrollMessage);
  completedMark = HeldPart(this, completedMark);
  failedMark = HeldPart(this, failedMark);
}

// Completion wins over the fail flag here: 99 shows just the completed mark, while 3, or another
// value with the fail flag raised, shows the failed one. The scroll message depends on the pane's
// row count, so the pane must be filled first.
void CKrQuiQuestMenu::ShowMarks(const QuestEntry& quest) {
  const int32_t value = Flag(quest.flag);
  ShowPart(completedMark, value == kQuestDone);
  ShowPart(failedMark, value != kQuestDone &&
                           (value == kQuestFailed || (quest.failFlag != 0 && Flag(quest.failFlag) != 0)));
  ShowPart(scrollMessage, contents != nullptr && contents->rows > CKrQuiStoryContents::kVisibleRows);
}

void CKrQuiQuestMenu::BindParts() {
  FindParts("QUESTLIST", "QCONTENTS");
  const DiaryTables* tables = Tables();
  CGame* game = GetWindowGame();
  std::vector<ListEntry> listed;
  if (tables != nullptr && game != nullptr && tables->quests != nullptr) {
    int32_t lastGroup = 0;
    bool first = true;
    for (int32_t q = 0; q < tables->questCount; ++q) {
      const QuestEntry& quest = tables->quests[q];
      // Skipped before the heading test, so a group with no started quest gets no heading.
      if (Flag(quest.flag) == 0) continue;
      // A heading is added where the group changes between listed quests: groups 1, 1, 3, 1 give
      // three headings, the last repeating group 1. The first flag is needed because a leading
      // group 0 would equal the starting value.
      if (first || quest.group != lastGroup) {
        ListEntry heading;
        // The id 0 is also that of the first quest; group set to 1 is what marks the entry as a
        // heading.
        heading.id = 0;
        heading.text = quest.group >= 1 && quest.group <= 7 ? GetText(kGroupTextBase + quest.group) : nullptr;
        heading.group = 1;
        listed.push_back(heading);
        first = false;
        lastGroup = quest.group;
      }
      // A failure written into the quest's own flag holds for the rest of
      // the game, even over a completion.
      if (quest.failFlag > 0 && Flag(quest.failFlag) != 0 && quest.flag >= 0 &&
          static_cast<uint32_t>(quest.flag) < kGameFlagCount)
        game->flags.words[quest.flag] = kQuestFailed;
      ListEntry entry;
      // The table index, which SelectQuest uses directly; unlike stories, quests are not sorted.
      entry.id = q;
      entry.text = quest.name;
      entry.flag = quest.flag;
      listed.push_back(entry);
    }
  }
  if (list != nullptr && !listed.empty()) list->SetList(listed.data(), static_cast<int32_t>(listed.size()));
  SelectQuest(0);
}

void CKrQuiQuestMenu::SelectQuest(int32_t index) {
  // A cursor without an id gives -1, which selects quest 0.
  index = std::max(0, index);
  currentQuest = index;
  const DiaryTables* tables = Tables();
  // A table without quests shows an empty page.
  if (tables == nullptr || tables->quests == nullptr || index >= tables->questCount) {
    if (title != nullptr) title->SetText("");
    ShowPart(completedMark, false);
    ShowPart(failedMark, false);
    ShowPart(scrollMessage, false);
    return;
  }
  const QuestEntry& quest = tables->quests[index];
  if (title != nullptr) title->SetText(quest.title != nullptr ? quest.title : "");
  // Filled before ShowMarks, which reads the row count.
  FillQuestContents(contents, index, *tables);
  ShowMarks(quest);
}

int32_t CKrQuiQuestMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  HoldParts();
  const int32_t id = list != nullptr ? list->GetCursorId() : -1;
  if (id != currentQuest) SelectQuest(id);
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

void CKrQuiQuestMenu::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  if (on != 0) SelectQuest(currentQuest);
}

// ---- the top menu ---------------------------------------------------------------------------------

void CKrQuiDiaryTopMenu::BindParts() {
  tab = dynamic_cast<CKrQuiTab*>(FindByName("TAB", 0));
  if (tab != nullptr) tab->keepDisabledTabs = 1;
  // A page missing or not of its class is left out and its tab disabled.
  pages[0] = dynamic_cast<CKrQuiStoryMenu*>(FindByName("STORY", 0));
  // The slot number plus kDiaryStory is the page's tab id, so the slot order must follow the tab
  // ids.
  pages[1] = dynamic_cast<CKrQuiQuestMenu*>(FindByName("QUEST", 0));
  pages[2] = dynamic_cast<CKrQuiMonsterMenu*>(FindByName("MONSTER", 0));
  pages[3] = dynamic_cast<CKrQuiMaterialMenu*>(FindByName("MATERIAL", 0));
  pages[4] = dynamic_cast<CKrQuiManualMenu*>(FindByName("MANUAL", 0));
  pages[5] = dynamic_cast<CKrQuiRecordMenu*>(FindByName("RECORD", 0));
}

void CKrQuiDiaryTopMenu::DisableTab(int32_t id) {
  if (tab != nullptr) tab->WindowTabEnable(id, 0);
}

void CKrQuiDiaryTopMenu::Refresh() {
  CKrQuiWindowBase::Refresh();
  // Read before ShowDiaryPage. The story index matters only for the story page; other pages get
  // -1.
  const int32_t lastPage = LastPage();
  ShowDiaryPage(std::max(0, lastPage), lastPage == kDiaryStory ? LastStory() : -1);
  // The quest and library tabs of empty lists are disabled, and the tabs
  // of missing pages.
  const auto empty = [](const CKrQuiDiaryListMenu* list) { return list == nullptr || list->entryCount < 1; };
  // The plain casts rest on BindParts, which stores a page only after a checked cast to the class
  // of its slot. The lists must be filled by then too, or their tabs would be disabled.
  const auto* quests = static_cast<CKrQuiQuestMenu*>(pages[1]);
  const auto* monsters = static_cast<CKrQuiMonsterMenu*>(pages[2]);
  const auto* materials = static_cast<CKrQuiMaterialMenu*>(pages[3]);
  if (quests == nullptr || empty(quests->list)) DisableTab(kDiaryQuest);
  if (monsters == nullptr || empty(monsters->list)) DisableTab(kDiaryMonster);
  if (materials == nullptr || empty(materials->list)) DisableTab(kDiaryMaterial);
  for (int32_t p = 0; p < kPages; ++p) {
    if (pages[p] == nullptr) DisableTab(kDiaryStory + p);
  }
}

// Hides the pages before showing one, so at most one stays visible. An id outside the diary's
// range still selects the tab but shows no page and leaves the wheel setting as it was.
void CKrQuiDiaryTopMenu::ShowDiaryPage(int32_t tabId, int32_t storyIndex) {
  if (tabId == -1) tabId = kDiaryStory;
  for (CKrQuiWindowBase* page : pages) {
    if (page != nullptr) page->Show(0, 0, 1);
  }
  if (tab != nullptr) tab->WindowTabSelect(tabId);
  CKrQuiWindowBase* page = tabId >= kDiaryStory && tabId <= kDiaryRecord ? pages[tabId - kDiaryStory] : nullptr;
  if (page == nullptr) return;
  if (tabId == kDiaryStory) {
    // The story is chosen before the page is shown, because Show selects currentStory again and
    // would otherwise bring up the old one first.
    static_cast<CKrQuiStoryMenu*>(page)->SelectStory(storyIndex < -1 ? -1 : storyIndex);
    page->Show(1, 0, 1);
  } else if (tabId == kDiaryQuest) {
    page->Show(1, 0, 1);
    auto* quests = static_cast<CKrQuiQuestMenu*>(page);
    quests->SelectQuest(quests->currentQuest);
  } else {
    page->Show(1, 0, 1);
  }
  DiaryWheelByPointer = tabId == kDiaryStory || tabId == kDiaryQuest || tabId == kDiaryMaterial ? 1 : 0;
}

int32_t CKrQuiDiaryTopMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  tab = HeldPart(this, tab);
  for (CKrQuiWindowBase*& page : pages) page = HeldPart(this, page);
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      // Back fills the same fields as a pointer press on the exit button, so both close the diary
      // through the one block below.
      pressState = kExitPart;
      pressKind = kDecide;
      pressedPart = FindByName("EXITBTN", 0);
    } else if (IsActionRepeat("PageR", 0)) {
      if (tab != nullptr) tab->WindowTabNext();
    } else if (IsActionRepeat("PageL", 0)) {
      if (tab != nullptr) tab->WindowTabPrev();
    }
  }
  if (tab != nullptr && tab->tabCount > 0 && tab->currentTab >= 0 && tab->currentTab < tab->tabCount) {
    const int32_t id = tab->tabIds[tab->currentTab];
    // Keys, pointer and other tab changes are all caught here by comparing ids. Storing shownPage
    // first keeps the page from being shown anew on each update.
    if (id != shownPage) {
      shownPage = id;
      if (GameMain* scene = GetGameMain()) scene->DiaryLastPage = id;
      ShowDiaryPage(id, id == kDiaryStory ? LastStory() : -1);
      // A cursor on the tab row goes along to the tab made current.
      CKrQuiWindowBase** const tabsEnd = tab->tabs + tab->tabCount;
      if (focus != nullptr && std::find(tab->tabs, tabsEnd, focus) != tabsEnd) focus = tab->tabs[tab->currentTab];
    }
  }
  // A press closes the diary only if the exit button accepts input; a kind other than kDecide just
  // moves the focus to it.
  if (pressState == kExitPart) {
    CKrQuiWindowBase* exit = FindByName("EXITBTN", 0);
    if (exit != nullptr && exit->CanAcceptInput()) {
      exit->SetFocused(1, 0);
      if (pressKind == kDecide) {
        DiaryWheelByPointer = 0;
        PlayWindowSound(kSoundBack);
        RequestClose();
      }
    }
  }
  // A press lasts for one update, handled or not, so it cannot act later when the button becomes
  // available.
  pressState = -1;
  pressKind = 0;
  pressedPart = nullptr;
  TickSelection(1);
  return result;
}

// Records a press for Update to act on and does not close anything itself. The base call finds the
// part first; state is kept as the press kind, and events with a nonzero value are not recorded.
CKrQuiWindowBase* CKrQuiDiaryTopMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  if (hit != nullptr && value == 0 && ListRowPartHit(hit, regionId, value, hit->params.partId, 1) >= 0) {
    pressState = hit->params.partId;
    pressKind = static_cast<int32_t>(state);
    pressedPart = hit;
  }
  return hit;
}

// A window made as another class fails the checked casts in BindParts, which leaves its page slot
// null and its tab disabled. The library, record and quest board classes are registered from here
// as well.
void RegisterDiaryClasses() {
  RegisterMenuClass(53, &MakeMenuClass<CKrQuiDiaryTopMenu>);
  RegisterMenuClass(55, &MakeMenuClass<CKrQuiStoryMenu>);
  RegisterMenuClass(56, &MakeMenuClass<CKrQuiStoryContents>);
  RegisterMenuClass(60, &MakeMenuClass<CKrQuiQuestContents>);
  RegisterMenuClass(59, &MakeMenuClass<CKrQuiQuestMenu>);
  RegisterDiaryLibraryClasses();
  RegisterDiaryRecordClasses();
  RegisterQuestBoardClasses();
}
