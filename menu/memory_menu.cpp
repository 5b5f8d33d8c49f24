/*
 * Runs the memory gallery: two lists of replayable memories and boss fights with scrolling
 * thumbnail panels, and a ranking view for the bosses. CKrQuiMemoryMenu::Update hands each tick to
 * the list mode or the ranking mode, and both collect presses from keys and OnPointer and act on
 * them at the end of the tick. StartRun takes the guests out of the party, sets the run flag and
 * requests the event; the constructor finds that flag on the next opening and undoes the party
 * change. The last tab and entry live in the game scene, and CurrentList and CurrentPanel depend
 * on them. The rest draws the backdrop model, the record times and the ranking rows.
 */
#include "menu/memory_menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "actor/game_state.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "effect/scene_fade.h"
#include "field/map_explore.h"
#include "graphics/device/graphic_system.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "menu/camp_menu.h"
#include "menu/diary_tables.h"
#include "menu/memory_battle.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_draw.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "platform/achievements/achievements.h"
#include "render/pop_letters.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "game/maps/engine_message.h"
#include "shell/global.h"
#include "game/scene/render_states.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/records/leaderboards.h"
#include "game/records/records.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"
#include "ui/system_menu.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"

// The guest taken out last by StartRun, or -1 if there was none.
int32_t MemoryGuestMember = -1;
// One bit for each character taken out for the run. With character 3 in the guest slot and 5 in
// the trio, this is 0x28, the trio mask 0x20 and MemoryGuestMember 5.
uint32_t MemoryGuestMask = 0;
// The part of MemoryGuestMask that did not stand in the guest slot. RejoinGuests uses it to choose
// how each one comes back.
uint32_t MemoryGuestTrioMask = 0;

namespace {

// Where the gallery reopens, kept in the game scene: 0 memory tab, 1 boss
// tab; the entry id last under the cursor (-1 a row without entry). Without
// a scene the gallery opens on its first tab and entry.
int32_t LastTab() {
  const GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->MemoryLastTab : 0;
}
int32_t LastEntry() {
  const GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->MemoryLastEntry : 0;
}
void SetLastTab(int32_t tab) {
  if (GameMain* scene = GetGameMain()) scene->MemoryLastTab = tab;
}
void SetLastEntry(int32_t entry) {
  if (GameMain* scene = GetGameMain()) scene->MemoryLastEntry = entry;
}

constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundResult = 5;
constexpr int32_t kSoundRefuse = 6;

constexpr int32_t kTextNowDifficulty = 8;
constexpr int32_t kTextDownloading = 18;
constexpr int32_t kTextNoEntries = 19;
constexpr int32_t kTextFailed = 20;
constexpr int32_t kTextBoardName = 47;
constexpr int32_t kTextResultTitle = 49;
constexpr int32_t kTextResult = 51;
constexpr int32_t kTextLocked = 205;
constexpr int32_t kTextAskMemory = 206;
constexpr int32_t kTextAskBoss = 207;

// The game work area's words the gallery writes.
constexpr uint32_t kFlagNoDamage = 4988;
// The mask of battles cleared with a new record, and the word before it
// (the retries counted against a clean run).
constexpr uint32_t kFlagClearedBattles = 4974;

// The height at which the current entry's cell comes to rest: the panel scrolls until its scrollY
// plus the cell's y equals this.
constexpr float kReadingLine = 190.0f;
constexpr float kThumbCell = 168.0f;
constexpr int32_t kThumbColumns = 6;
constexpr float kBlendFinished = 3000.0f;
constexpr float kCrossfadeDistance = 2000.0f;
constexpr int32_t kCrossfadeFrames = 20;
// The time shown for an own entry whose score is below 1.
constexpr int32_t kNoScoreFrames = 1800000;
constexpr uint32_t kBackdropStateOn = 0x40;
constexpr uint32_t kBackdropStateOff = 0x20;
constexpr int32_t kBackdropDrawMode = 3;
constexpr uint32_t kDrawEveryNode = 0xFFFFFFFFu;

// Guests taken out of the party for a run, in this order.
constexpr int32_t kGuestOrder[] = {1, 2, 3, 4, 5, 8, 7, 9};

// The fixed stock of consumables of every boss run.
constexpr int32_t kStockedItems[] = {670, 671, 672, 678, 679};
// Set to 0 at the start of a boss run.
constexpr int32_t kClearedItems[] = {673, 674, 675, 681, 725, 726, 727, 728, 729, 730, 731, 732};
constexpr int16_t kStockCount = 3;

CGame* Game() { return GetWindowGame(); }

// The guests taken out for a run join again: the one of the guest slot as
// the guest, those of trio slots into the trio with their guest state.
void RejoinGuests(GameMain& scene) {
  for (int32_t member : kGuestOrder) {
    const uint32_t bit = 1u << member;
    if ((MemoryGuestMask & bit) != 0 && (MemoryGuestTrioMask & bit) == 0) scene.JoinGuestMember(member);
  }
  for (int32_t member : kGuestOrder) {
    if ((MemoryGuestTrioMask >> member & 1u) == 0) continue;
    if (scene.JoinPartyMember(member, 0) == 1) scene.MemberState[member] = kMemberGuest;
  }
}
GameMain* Scene() {
  CGame* game = Game();
  return game != nullptr ? game->gameMain : nullptr;
}

uint32_t Flag(uint32_t id) {
  const CGame* game = Game();
  return game != nullptr && id < kGameFlagCount ? game->flags.GetFlag(id) : 0;
}
void SetFlagWord(uint32_t id, uint32_t value) {
  // Writes the word directly. An id outside the table is ignored here and reads as 0 in Flag.
  if (CGame* game = Game(); game != nullptr && id < kGameFlagCount) game->flags.words[id] = value;
}

int32_t Difficulty() {
  const GameMain* scene = Scene();
  // Without a game the level is 1, which is still within the range 1..4 that StepDifficulty
  // expects.
  return scene != nullptr ? scene->GetDifficulty() : 1;
}
const char* DifficultyName() {
  const GameMain* scene = Scene();
  return scene != nullptr ? scene->GetDifficultyName() : "";
}

void ShowPart(CKrQuiWindowBase* w, int32_t on, int32_t recursive) {
  if (w != nullptr) w->Show(on, 0, recursive);
}
void SetPartText(CKrQuiWindowBase* w, const char* text) {
  if (w != nullptr) w->SetText(text != nullptr ? text : "");
}
// Shown, enabled and active are switched together, so a hidden list cannot keep taking input.
void ListOn(CKrQuiWindowBase* w, int32_t on) {
  if (w == nullptr) return;
  w->Show(on, 0, 1);
  w->SetEnabled(on, 0, 1);
  w->SetActive(on, 0, 1);
}

bool CanPress(CKrQuiWindowBase* w) { return w != nullptr && w->CanAcceptInput(); }

// Difficulty 1..4 moved by the key or pad button of this tick: +1, -1 or 0.
int32_t DifficultyStep() {
  // The upward inputs are tested first, so pressing both directions in one tick gives +1.
  if (IsActionTrigger("Information2", 0) || IsPadButtonTrigger(55, 0) || IsPadButtonTrigger(54, 0)) return 1;
  if (IsPadButtonTrigger(53, 0) || IsPadButtonTrigger(52, 0)) return -1;
  return 0;
}
// Tests the same five inputs as DifficultyStep, so the step is not 0 when this is true. An input
// added to one has to be added to the other.
bool DifficultyKey() {
  return IsActionTrigger("Information2", 0) || IsPadButtonTrigger(52, 0) || IsPadButtonTrigger(53, 0) ||
         IsPadButtonTrigger(54, 0) || IsPadButtonTrigger(55, 0);
}
// True when the difficulty changed.
bool StepDifficulty(int32_t step) {
  // The level wraps at both ends: 4 with +1 gives 1, and 1 with -1 gives 4. A step of 0 changes
  // nothing and gives false.
  const int32_t old = Difficulty();
  int32_t next = old + step;
  if (next > 4) next = 1;
  if (next < 1) next = 4;
  if (next == old) return false;
  SetDifficulty(next);
  return true;
}

CKrQuiWindowBase* Thumb(CKrQuiWindowBase* cell) { return cell != nullptr ? cell->FindByName("THUMB", 0) : nullptr; }

}  // namespace

// ---- the thumbnail panel ----------------------------------------------------------------

void CKrQuiMemoryContents::LayoutThumbnails(int32_t panelKind) {
  const CGame* game = Game();
  const MenuLayout* layout = game != nullptr ? &game->menuLayout : nullptr;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    CKrQuiWindowBase* image = Thumb(GetChild(i));
    if (image == nullptr) continue;
    WindowParams& p = image->params;
    const float column = static_cast<float>(i % kThumbColumns) * kThumbCell;
    const float row = static_cast<float>(i / kThumbColumns) * kThumbCell;
    // A memory whose thumbnail flag is not set gets a tiny inverted rectangle at the atlas corner
    // instead of its picture. Boss pictures do not depend on a flag.
    if (panelKind == 0 && Flag(static_cast<uint32_t>(kMemoryThumbFlag + i)) == 0) {
      p.texLeft = 0.5f;
      p.texTop = 0.5f;
      p.texRight = -0.5f;
      p.texBottom = -0.5f;
      continue;
    }
    // The half texels pull the edges inside the cell, so filtering does not pick up the
    // neighbouring pictures.
    p.texLeft = column + 0.5f;
    p.texTop = row + 0.5f;
    p.texRight = p.texRight + column - 0.5f;
    p.texBottom = p.texBottom + row - 0.5f;
    if (panelKind != 1 || image->GetTexture() < 0 || layout == nullptr) continue;
    // The boss atlas is the menu texture loaded after the memory atlas,
    // whatever handle it was given.
    for (int32_t t = 0; t + 1 < layout->textureCount; ++t) {
      if (layout->textures[t] == image->GetTexture()) {
        image->SetTexture(layout->textures[t + 1]);
        // Without the break the next pass would find the new handle at t + 1 and move the image on
        // again, up to the last texture.
        break;
      }
    }
  }
}

void CKrQuiMemoryContents::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // Kept before the base call, so the test below uses the state this draw began with.
  const int32_t drawn = drawPending;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (kind != 1 || drawn == 0 || text == nullptr) return;
  const int32_t level = Difficulty();
  const uint32_t fresh = GetRecordFlags(level);
  const CGame* game = Game();
  // The running time counter: the play time in ticks.
  const int32_t counter =
      game != nullptr && game->gameMain != nullptr ? static_cast<int32_t>(game->gameMain->PlayTimeTicks) : 0;
  // Battles are numbered from 1, so child 0 belongs to battle 1 and to bit 1 of the record mask.
  for (int32_t n = 1; n <= ChildCount(); ++n) {
    const CKrQuiWindowBase* cell = GetChild(n - 1);
    if (cell == nullptr) continue;
    uint32_t colour = 0xFFFFFFFFu;
    if ((fresh >> n & 1u) != 0) {
      // Records with their flag set pulse between white and green over 32 ticks. At a counter
      // phase of 0 the value is 16 * 8 + 127 = 255, which is white; at 16 it is 127, which gives
      // 0xFF7FFF7F.
      const uint32_t c = static_cast<uint32_t>(std::abs((counter & 31) - 16) * 8 + 127);
      colour = 0xFF000000u | c << 16 | 0xFF00u | c;
    }
    const uint32_t time = GetRecordTime(level, n);
    char shown[32];
    // A stored time of 0 means no record, and is passed on as -1.
    FormatBattleTime(shown, sizeof shown, time == 0 ? -1 : static_cast<int32_t>(time), 0, 0);
    // 84 is half of the 168 cell, so x is the middle of the cell and the time is centred on it.
    const float x = cell->GetX() + cell->params.x + cell->params.scrollX + 84.0f;
    const float y = cell->GetY() + cell->params.y + cell->params.scrollY + 144.0f;
    int32_t width = 0;
    int32_t height = 0;
    MeasureText(text, shown, 1.25f, &width, &height, 1.0f);
    DrawShadowText(text, x - static_cast<float>(width) / 2.0f, y - 10.0f, shown, colour, 0.0f, cell->alpha, 1.25f,
                   1.0f, 0.0f);
    DrawPartyIcons(GetRecordParty(level, n), x - 27.0f, y + 10.0f, 0.35f, cell->alpha);
  }
}

// ---- the collection ratio ----------------------------------------------------------------

CKrQuiMemoryCollectRatio::CKrQuiMemoryCollectRatio() { value = GetCollectRatio(Scene()) / 10; }

void CKrQuiMemoryCollectRatio::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  const bool drawn = drawPending != 0;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  auto* sprites = dynamic_cast<CTexMgr_Y*>(tex);
  // The digits need the CTexMgr_Y sprite call, so with another texture manager or without a sheet
  // only the base window is drawn.
  if (!drawn || sprites == nullptr || digitSheet < 0) return;
  const auto w = static_cast<float>(sprites->GetWidth(digitSheet));
  const auto h = static_cast<float>(sprites->GetHeight(digitSheet));
  // Both sizes are divisors below.
  if (w <= 0.0f || h <= 0.0f) return;
  const MenuUnitsScope units;
  const float left = screenX + params.x + params.scrollX;
  const float top = screenY + params.y + params.scrollY;
  float rect[4] = {left, top, left + 32.0f, top + 64.0f};
  float a = alpha;
  BlendMoveFromRect(*this, rect, &a);
  char digits[16];
  const int32_t n = std::snprintf(digits, sizeof digits, "%d", value);
  for (int32_t k = 0; k < n; ++k) {
    // Skips a minus sign, which has no cell on the sheet row used here.
    if (digits[k] < '0' || digits[k] > '9') continue;
    const auto d = static_cast<float>(digits[k] - '0');
    // Right-aligned with 24 between digits: the last one is at 188 - 24 = 164 whatever the length.
    // The value 45 puts its digits at 140 and 164.
    const auto dx = static_cast<float>(188 + 24 * (k - n));
    // Digit cells are 32 wide from texel 512 on. The digit 4 starts at 640 and is read from 640.5
    // to 671.5, half a texel inside its cell.
    sprites->DrawSpriteEx(digitSheet, rect[0] + dx, rect[1], rect[2] + dx, rect[3], (512.0f + 32.0f * d + 0.5f) / w,
                          320.5f / h, (512.0f + 32.0f * d + 31.5f) / w, 383.5f / h, 0.0f, a, params.rotation, colour,
                          0u);
  }
}

// ---- the gallery ---------------------------------------------------------------------

CKrQuiMemoryMenu::CKrQuiMemoryMenu() {
  CGame* game = Game();
  if (game != nullptr) {
    memoryCount = game->diary.memoryCount;
    memories = game->diary.memoryEntries;
  }
  // Done on each opening, so the switch cannot stay on after a boss run has come back to the
  // gallery.
  ClearMemoryBattle();
  GameMain* scene = Scene();
  // Set by StartRun, so it tells a return from a run apart from an ordinary opening.
  if (Flag(kMemoryRunActive) != 0) {
    if (scene != nullptr) {
      RejoinGuests(*scene);
    }
    // Cleared only after RejoinGuests has read them.
    MemoryGuestMask = 0;
    MemoryGuestTrioMask = 0;
    MemoryGuestMember = -1;
    const int32_t last = LastEntry();
    // The remembered entry is the one that was run. Its fade-in setting decides whether the
    // gallery comes up out of a fade.
    if (game != nullptr && last >= 0 && last < memoryCount && memories[last].fadeIn != 0) {
      SceneFadeInit(&game->sceneFade);
      SceneFadeIn(&game->sceneFade, 1, 30);
    }
    if (GetRankingNoticeFlag() != 0) {
      // Rank and score are copied before the notice is cleared. The dialog waits until
      // UpdateListMode finds that the fade no longer covers the screen.
      resultPending = 1;
      resultRank = GetRankingNoticeRank();
      resultScore = GetRankingNoticeScore();
      ClearRankingNotice();
    }
  }
  // Cleared after the test above, otherwise the next ordinary opening would be taken for a return
  // from a run.
  SetFlagWord(kMemoryRunActive, 0);
  SetFlagWord(kMemoryRunBackFlag, 0);
  LoadBackdrop();
}

void CKrQuiMemoryMenu::LoadBackdrop() {
  backdrop = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "memback"));
  if (backdrop == nullptr) return;
  // MemAlloc gives raw memory and runs no constructor, so the node is zeroed and initialised by
  // hand. The release matches this with ReleaseModel and MemFree instead of delete.
  std::memset(static_cast<void*>(backdrop), 0, sizeof(ModelNode));
  InitModelNode(backdrop);
  CNL_OnMem(backdrop, "system/memory.it3", 0, 0, 0, 1, 0, 1, 0, 0);
  SetupModelBones(backdrop);
  PrepareModelBuffers(backdrop, 1, 0, 0);
  SetModelStateFlags(backdrop, kBackdropStateOn);
  FlattenModelTree(backdrop, nullptr, 0, 0, 0);
  ClearModelStateFlags(backdrop, kBackdropStateOff);
  modelTime = 0.0f;
  blendTime = 0.0f;
  for (const char* name : {"l04:A_blend", "l05:A_blend"}) {
    // These nodes take their time from blendTime instead of the model's time, so scrolling can
    // drive them. They hold the address of a member of this menu, and must not be updated once the
    // menu is gone.
    if (ModelNode* node = FindModelNode(backdrop, name, 0)) node->m_timesrc = &blendTime;
  }
}

CKrQuiMemoryMenu::~CKrQuiMemoryMenu() {
  if (backdrop == nullptr) return;
  // The frames being drawn may still use the model: it goes three frames on.
  CGLOBAL* global = GetGlobalObject();
  auto* block = global != nullptr ? static_cast<ModelReleaseBlock*>(
                                        global->AtodeTempAlloc(sizeof(ModelReleaseBlock), 1))
                                  : nullptr;
  // Without a release block the model is freed at once. With one, the queued message carries the
  // model, and this menu must not touch it again.
  if (block == nullptr) {
    ReleaseModel(backdrop, 1);
    MemFree(backdrop);
  } else {
    block->model = backdrop;
    block->releaseTextures = 1;
    global->AtodePush(kMsgReleaseModel, reinterpret_cast<uintptr_t>(block), kAtodeFrame);
  }
  backdrop = nullptr;
}

void CKrQuiMemoryMenu::BindParts() {
  lists[0] = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("MEMORYLIST", 0));
  lists[1] = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("BOSSLIST", 0));
  panels[0] = dynamic_cast<CKrQuiMemoryContents*>(FindByName("MCONTENTS", 0));
  panels[1] = dynamic_cast<CKrQuiMemoryContents*>(FindByName("MCONTENTS2", 0));
  rankingList = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("RANKINGLIST", 0));
  caption = FindByName("MSG", 0);
  ratio = dynamic_cast<CKrQuiMemoryCollectRatio*>(FindByName("MEMCP", 0));
  diffHelp = FindByName("DIFFIHELP", 0);
  viewRankHelp = FindByName("VIEWRANKHELP", 0);
  nowDiff = FindByName("NOWDIFF", 0);
  topMenuName = FindByName("TOPMENUNAME", 0);
  boardNameLeft = FindByName("BOARDNAMELEFT", 0);
  boardNameRight = FindByName("BOARDNAMERIGHT", 0);
  heads[0] = FindByName("HEADRANK", 0);
  heads[1] = FindByName("HEADNAME", 0);
  heads[2] = FindByName("HEADPARTY", 0);
  heads[3] = FindByName("HEADTIME", 0);
  vrMsg = FindByName("VR_MSG", 0);
  vrLr = FindByName("VR_LR", 0);
  vrToggle = FindByName("VR_TOGGLE", 0);
  vrDispType = FindByName("VR_DISPTYPE", 0);
  vrDispTotal = FindByName("VR_DISPTOTAL", 0);
  tab = dynamic_cast<CKrQuiTab*>(FindByName("TAB", 0));
  // The boss tab can be chosen only once the game has been cleared.
  if (tab != nullptr) tab->WindowTabEnable(kBossTab, HasClearedGame() ? 1 : 0);
  for (int32_t k = 0; k < 2; ++k) {
    // The one place that lays out the thumbnails, which matters because LayoutThumbnails shifts
    // the texture edges each time it runs. The kind also decides whether a panel draws record
    // times.
    if (panels[k] == nullptr) continue;
    panels[k]->kind = k;
    panels[k]->LayoutThumbnails(k);
  }
}

int32_t CKrQuiMemoryMenu::CurrentTabId() const {
  return tab != nullptr && tab->tabCount > 0 ? tab->tabIds[tab->currentTab] : kMemoryTab;
}
// Follows the remembered tab, not the strip. The two differ from the moment the strip moves until
// SwitchTab stores the new tab.
CKrQuiDiaryListMenu* CKrQuiMemoryMenu::CurrentList() const { return lists[LastTab() != 0 ? 1 : 0]; }
CKrQuiMemoryContents* CKrQuiMemoryMenu::CurrentPanel() const { return panels[LastTab() != 0 ? 1 : 0]; }
bool CKrQuiMemoryMenu::IsBossTab() const { return CurrentTabId() == kBossTab; }

void CKrQuiMemoryMenu::Refresh() {
  mode = 0;
  inputDelay = 0.0f;
  if (tab != nullptr) {
    if (tab->IsVisible() != 0) tab->Show(1, 0, 1);
    tab->WindowTabSelect(LastTab() != 0 ? kBossTab : kMemoryTab);
    // The strip may not have accepted the remembered tab, for example when the boss tab is
    // disabled. Its real choice is then stored, and the cursor goes back to entry 0 because the
    // old one belonged to the other tab.
    const int32_t index = CurrentTabId() != kMemoryTab ? 1 : 0;
    if (index != LastTab()) {
      SetLastTab(index);
      SetLastEntry(0);
    }
  }
  SetFlagWord(kFlagNoDamage, 1);
  if (memoryCount > 0 && memories != nullptr) {
    std::vector<ListEntry> entries[2];
    for (int32_t i = 0; i < memoryCount; ++i) {
      const MemoryEntry& m = memories[i];
      if (m.kind == 0) {
        // A negative unlock flag keeps the memory locked.
        const bool open = m.unlockFlag >= 0 && Flag(static_cast<uint32_t>(m.unlockFlag)) != 0;
        ListEntry e;
        // Row ids are indices into memories. A locked memory keeps its row, with id -1 and no
        // text, so the rows below it do not move up and the row cannot be decided.
        e.id = open ? i : -1;
        e.text = open ? m.name : "";
        entries[0].push_back(e);
      } else if (m.kind == 1) {
        ListEntry e;
        e.id = i;
        e.text = m.name;
        entries[1].push_back(e);
      }
    }
    for (int32_t k = 0; k < 2; ++k) {
      if (lists[k] == nullptr) continue;
      lists[k]->SetList(entries[k].data(), static_cast<int32_t>(entries[k].size()));
      ListOn(lists[k], 1);
    }
  }
  RestoreCursor(LastEntry(), 1);
  SwitchTab(CurrentTabId());
  CKrQuiWindowBase::Refresh();
}

// Also the way back from ranking mode, which is why it hides the ranking parts and shows the tab
// strip and menu name again. It runs after a difficulty change as well, to write the new level
// into its line.
void CKrQuiMemoryMenu::SwitchTab(int32_t tabId) {
  const int32_t t = tabId != kMemoryTab ? 1 : 0;
  ShowPart(lists[t], 1, 1);
  ShowPart(panels[t], 1, 1);
  ShowPart(lists[1 - t], 0, 1);
  ShowPart(panels[1 - t], 0, 1);
  ShowPart(topMenuName, 1, 0);
  ShowPart(viewRankHelp, 1, 0);
  ShowPart(tab, 1, 0);
  for (CKrQuiWindowBase* w : {boardNameLeft, boardNameRight, heads[0], heads[1], heads[2], heads[3], vrMsg, vrLr,
                              vrToggle, vrDispType, vrDispTotal})
    ShowPart(w, 0, 0);
  ShowPart(ratio, tabId == kMemoryTab ? 1 : 0, 1);
  SetPartText(caption, "");
  currentEntry = -1;
  // Has to come before RestoreCursor, which finds its list and panel through the remembered tab.
  SetLastTab(t);
  RestoreCursor(LastEntry(), 0);
  if (t == 1) {
    ShowPart(diffHelp, 1, 1);
    // The hint for the ranking view is offered only while the leaderboards are ready, the same
    // condition the key itself checks.
    ShowPart(viewRankHelp, CLeaderboards::IsReady() != 0 ? 1 : 0, 1);
    ShowPart(nowDiff, 1, 1);
    char line[kWindowTextChars + 1];
    StrFormat(line, GetText(kTextNowDifficulty), DifficultyName());
    SetPartText(nowDiff, line);
  } else {
    ShowPart(diffHelp, 0, 1);
    ShowPart(nowDiff, 0, 1);
    ShowPart(viewRankHelp, 0, 1);
  }
}

void CKrQuiMemoryMenu::RestoreCursor(int32_t entryId, int32_t finishBlend) {
  CKrQuiDiaryListMenu* list = CurrentList();
  if (list != nullptr) {
    int32_t row = -1;
    for (int32_t i = 0; i < list->entryCount; ++i) {
      if (list->entries[i].id == entryId) {
        row = i;
        break;
      }
    }
    // An entry that is not in the list puts the cursor on the first row.
    if (row < 0 && list->entryCount > 0) row = 0;
    if (row >= 0) list->SetCursor(row, 1);
  }
  // A locked row has no entry to scroll to, so the panel stays where it is.
  if (entryId < 0) return;
  currentEntry = entryId;
  CKrQuiMemoryContents* panel = CurrentPanel();
  CKrQuiWindowBase* child = panel != nullptr && entryId < panel->ChildCount() ? panel->GetChild(entryId) : nullptr;
  if (child == nullptr) return;
  if (finishBlend != 0) blendTime = kBlendFinished;
  // Jumps straight to the resting position that UpdateListMode would ease towards. From a scroll
  // of 0, a cell at y 530 gives -340, which puts it on the line at 190.
  panel->params.scrollY -= child->params.y - kReadingLine;
}

int32_t CKrQuiMemoryMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t wasPending = drawPending;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Uses the state from before the base Update, so the steps below are skipped for a tick that
  // began with a draw still pending.
  if (wasPending != 0) return 0;
  // A closing gallery fades out without its steps: the remembered entry
  // stays the one chosen.
  if (closeRequest != 0) return 0;
  const float step = static_cast<float>(GetFrameStep());
  if (backdrop != nullptr) {
    modelTime += step;
    blendTime += step;
  }
  // Counts down in frame steps. Until it runs out, neither mode reads its keys.
  if (inputDelay > 0.0f) {
    inputDelay -= step;
    return 0;
  }
  CKrQuiDiaryListMenu* list = CurrentList();
  CKrQuiMemoryContents* panel = CurrentPanel();
  if (list != nullptr && panel != nullptr) {
    // The highlight on the cursor's thumbnail swings between 0 and 0.2. The sine repeats each time
    // pulseTime grows by 2, which takes 40 frame steps.
    pulseTime += step * 0.05f;
    const float v = (std::sin(pulseTime * std::numbers::pi_v<float>) + 1.0f) * 0.5f;
    const int32_t cursor = list->GetCursorIndex();
    for (int32_t i = 0; i < panel->ChildCount(); ++i) {
      if (CKrQuiWindowBase* image = Thumb(panel->GetChild(i))) image->SetAlpha2(i == cursor ? v * 0.2f : 0.0f);
    }
  }
  return mode == 0 ? UpdateListMode() : UpdateRankingMode(result);
}

void CKrQuiMemoryMenu::ShowResultDialog() {
  GameMain* scene = Scene();
  // Without a scene resultPending stays set, so the dialog is tried again on a later tick.
  if (scene == nullptr) return;
  char time[32];
  FormatBattleTime(time, sizeof time, resultScore, 0, 0);
  char message[512];
  StrFormat(message, GetText(kTextResult), GetText(kTextResultTitle), resultRank, DifficultyName(),
            static_cast<const char*>(time));
  PlayWindowSound(kSoundResult);
  scene->ShowSystemDialog(message, nullptr, nullptr, 1, 1, 7, 1, 0, 5, 0, 0, 1);
  resultPending = 0;
}

int32_t CKrQuiMemoryMenu::UpdateListMode() {
  CGame* game = Game();
  if (resultPending != 0) {
    // The list takes no input while the fade still covers the screen, and the result dialog waits
    // with it.
    if (game != nullptr && SceneFadeCovering(&game->sceneFade) != 0) return 0;
    ShowResultDialog();
  }
  bool difficultyChanged = false;
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionTrigger("Back", 0)) {
      // Back is stored as a press on the exit button and handled by PressExit at the end of the
      // tick, like a touch.
      pressState = 1;
      pressKind = kDecide;
      pressedPart = FindByName("EXITBTN", 0);
    } else if (IsActionRepeat("PageR", 0) || IsActionRepeat("PageL", 0)) {
      // Both keys call the same step: with a memory tab and a boss tab, next and previous lead to
      // the same place.
      if (tab != nullptr) tab->WindowTabNext();
    } else if (DifficultyKey()) {
      // The difficulty matters only to boss fights, so the keys do nothing on the memory tab.
      if (IsBossTab() && StepDifficulty(DifficultyStep())) {
        PlayWindowSound(kSoundDecide);
        difficultyChanged = true;
      }
    } else if (IsActionTrigger("Information1", 0) && IsBossTab() && CLeaderboards::IsReady() != 0 &&
               LastTab() == 1) {
      CKrQuiDiaryListMenu* bosses = lists[1];
      // The cursor's row plus 1 is the battle number sent with the score request. Without a list
      // it is 0.
      battleNumber = (bosses != nullptr ? bosses->GetCursorIndex() : -1) + 1;
      for (CKrQuiWindowBase* w : {static_cast<CKrQuiWindowBase*>(panels[0]), static_cast<CKrQuiWindowBase*>(panels[1]),
                                  static_cast<CKrQuiWindowBase*>(lists[0]), static_cast<CKrQuiWindowBase*>(lists[1])})
        ShowPart(w, 0, 1);
      SetPartText(caption, "");
      ShowPart(topMenuName, 0, 0);
      ShowPart(tab, 0, 0);
      ShowPart(viewRankHelp, 0, 0);
      ShowPart(boardNameLeft, 1, 0);
      SetPartText(boardNameLeft, GetText(kTextBoardName));
      ShowPart(boardNameRight, 1, 0);
      const int32_t id = bosses != nullptr ? bosses->GetCursorId() : -1;
      SetPartText(boardNameRight, id >= 0 && id < memoryCount ? memories[id].name : "");
      mode = 1;
      CLeaderboards::ResetPage();
      RequestRanking(0);
      PlayWindowSound(kSoundDecide);
      // Any stored press is dropped and the tick ends here, so the list steps below do not run on
      // parts that have just been hidden.
      pressState = -1;
      pressKind = 0;
      pressedPart = nullptr;
      TickSelection(1);
      return 0;
    }
  }
  // Catches a tab moved by key or by touch. After a difficulty change the tab is the same, but its
  // text still has to be written again.
  if (CurrentTabId() != (LastTab() != 0 ? kBossTab : kMemoryTab) || difficultyChanged) SwitchTab(CurrentTabId());

  // Fetched after SwitchTab, which may have made the other list the current one.
  CKrQuiDiaryListMenu* list = CurrentList();
  const int32_t cursor = list != nullptr ? list->GetCursorIndex() : -1;
  // Acts only when the cursor has moved. A locked row stores -1 as the last entry and shows the
  // locked text instead of a caption.
  if (cursor != currentEntry) {
    const int32_t id = list != nullptr && cursor >= 0 && cursor < kListEntries ? list->entries[cursor].id : -1;
    SetLastEntry(id);
    currentEntry = cursor;
    SetPartText(caption, id >= 0 && id < memoryCount ? memories[id].caption : GetText(kTextLocked));
  }

  CKrQuiMemoryContents* panel = CurrentPanel();
  const bool inPanel = panel != nullptr && currentEntry >= 0 && currentEntry < panel->ChildCount();
  CKrQuiWindowBase* child = inPanel ? panel->GetChild(currentEntry) : nullptr;
  if (child != nullptr) {
    const float d = child->params.y - kReadingLine;
    const float s = panel->params.scrollY;
    // Each frame step covers a tenth of the remaining way. For a cell at y 530 and a scroll of 0,
    // d is 340 and delta -34, so at a step of 1 the scroll becomes -34 and 306 is left.
    const float delta = -0.1f * (s + d);
    GraphicSystem* kernel = game != nullptr ? game->kernel : nullptr;
    // Long jumps get a screen crossfade, but not while one is still running, since the distance
    // stays over the limit for several ticks.
    if (kernel != nullptr && kernel->crossfade_remaining <= 0.0f && std::fabs(d + s) > kCrossfadeDistance)
      kernel->ScreenCrossfadeStart(kCrossfadeFrames);
    const float step = static_cast<float>(GetFrameStep());
    // Scrolling moves the backdrop's blend clock too. A delta of -34 advances it by 8.5 at a step
    // of 1, and scrolling the other way turns it back.
    blendTime -= step * delta * 0.25f;
    panel->params.scrollY += step * delta;
  }

  const int32_t decided = list != nullptr ? list->decidedId : -1;
  // A decision counts once, also when the list takes no input next tick.
  if (list != nullptr) list->decidedId = -1;
  if (decided >= 0 && decided < memoryCount) {
    // Set by SetScriptEntry: the gallery then waits for one particular memory. Deciding it closes
    // the gallery without a run, and any other is refused.
    if (requiredFlag >= 0) {
      if (memories[decided].unlockFlag == requiredFlag) {
        PlayWindowSound(kSoundDecide);
        RequestClose();
      } else {
        PlayWindowSound(kSoundRefuse);
      }
    } else {
      PlayWindowSound(kSoundDecide);
      currentEntry = decided;
      SetLastEntry(decided);
      char question[512];
      StrFormat(question, GetText(IsBossTab() ? kTextAskBoss : kTextAskMemory), memories[decided].name);
      GameMain* scene = Scene();
      // A run starts only if the dialog returns something other than 0.
      if (scene != nullptr && scene->ShowSystemDialog(question, nullptr, nullptr, 1, 1, 5, 0, 0, 10, 0, 0, 0) != 0)
        StartRun(decided);
    }
  }

  if (pressState == 1) PressExit();
  pressState = -1;
  pressKind = 0;
  pressedPart = nullptr;
  TickSelection(1);
  return 0;
}

// Prepares the party and flags, requests the entry's event and closes the gallery. The order
// matters: the guests leave and the run flag is set before MakeSaveTemp, and a boss run's item
// counts are changed after it, so at that call the player's own counts are still in place.
void CKrQuiMemoryMenu::StartRun(int32_t entryId) {
  GameMain* scene = Scene();
  CGame* game = Game();
  if (scene == nullptr || game == nullptr) return;
  const MemoryEntry& entry = memories[entryId];
  const bool boss = IsBossTab();
  MemoryGuestMember = -1;
  MemoryGuestMask = 0;
  MemoryGuestTrioMask = 0;
  for (int32_t member : kGuestOrder) {
    if (!scene->IsGuestInParty(member)) continue;
    // Checked before the member is separated, while the guest slot still shows who stood in it.
    if (scene->ActiveParty[kGuestSlot] != member) MemoryGuestTrioMask |= 1u << member;
    scene->SeparatePartyMember(member);
    MemoryGuestMember = member;
    MemoryGuestMask |= 1u << member;
  }
  SetFlagWord(kMemoryRunActive, 1);
  scene->MakeSaveTemp(2);
  game->RequestEvent(entry.event, nullptr);
  if (entry.fadeOut != 0) SceneFadeOut(&game->sceneFade, 1, 10);
  if (boss) {
    for (int32_t item : kStockedItems) scene->itemCounts[item] = kStockCount;
    for (int32_t item : kClearedItems) scene->itemCounts[item] = 0;
    SetMemoryBattle();
    // An old notice is dropped, so one found on the next opening comes from after this start.
    ClearRankingNotice();
    SetFlagWord(kFlagClearedBattles, 0);
    SetFlagWord(kFlagClearedBattles - 1, 0);
    ClearRecordFlags();
    SceneFadeOut(&game->sceneFade, 0, 6);
  }
  RequestClose();
}

void CKrQuiMemoryMenu::PressExit() {
  CKrQuiWindowBase* exit = FindByName("EXITBTN", 0);
  // Back passes through here as well as touches, so an exit button that cannot take input also
  // stops the key.
  if (!CanPress(exit)) return;
  exit->SetFocused(1, 0);
  if (pressKind != kDecide) return;
  PlayWindowSound(kSoundBack);
  RequestClose();
  // Set before the camp menu is opened.
  CampFocusMemoryRequest = 1;
  if (GameMain* scene = Scene()) scene->OpenMenuWindow("CAMPMENU", 0.0f, 0.0f, 1, nullptr, 0);
  // The gallery may have changed the difficulty for its boss fights, so leaving puts the saved one
  // back. A value of 0 or less means there is none to restore.
  if (GetSavedDifficulty() > 0) SetDifficulty(GetSavedDifficulty());
}

CKrQuiWindowBase* CKrQuiMemoryMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (!CanAcceptInput()) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // Only the exit button is stored as a press; a decision in a list arrives through the list's
  // decidedId. The state is kept as the press kind, so a touch that is not a decision only moves
  // the focus.
  if (hit != nullptr && value == 0 && TouchedPartId(hit, regionId, value) == kExitPart && inputDelay <= 0.0f) {
    pressState = 1;
    pressKind = static_cast<int32_t>(state);
    pressedPart = hit;
  }
  return hit;
}

// Puts the gallery into the mode in which one memory has to be picked: the boss tab and the exit
// are switched off and the first memory is selected. The remembered tab and entry are overwritten
// before SwitchTab, which reads the entry to place the cursor.
void CKrQuiMemoryMenu::SetScriptEntry(int32_t flag) {
  requiredFlag = flag;
  if (tab != nullptr) tab->WindowTabEnable(kBossTab, 0);
  if (CKrQuiWindowBase* exit = FindByName("EXITBTN", 0)) exit->SetEnabled(0, 0, 1);
  SetLastTab(0);
  SetLastEntry(0);
  if (tab != nullptr) {
    if (tab->IsVisible() != 0) tab->Show(1, 0, 1);
    tab->WindowTabSelect(kMemoryTab);
  }
  SwitchTab(kMemoryTab);
}

// ---- ranking mode ---------------------------------------------------------------------

bool CKrQuiMemoryMenu::HasRankingEntries() const {
  return CLeaderboards::GetBoardSize() > 0 && CLeaderboards::GetEntryCount() > 0 && CLeaderboards::HasFailed() == 0;
}

void CKrQuiMemoryMenu::RequestRanking(int32_t direction) {
  ListOn(rankingList, 0);
  for (CKrQuiWindowBase* h : heads) ShowPart(h, 0, 0);
  // The list is filled later: UpdateRankingMode builds it on the first tick that no longer reports
  // a download. Until then the list and its headings stay hidden.
  rankingRebuild = 1;
  CLeaderboards::RequestScores(Difficulty(), battleNumber, direction);
}

void CKrQuiMemoryMenu::BuildRankingList() {
  const int32_t n = CLeaderboards::GetEntryCount();
  if (n <= 0 || rankingList == nullptr) return;
  std::vector<ListEntry> entries(static_cast<size_t>(n));
  // Each id is the index of a leaderboard entry; DrawRankingCell passes it on to
  // RankingRowCell::Fill.
  for (int32_t i = 0; i < n; ++i) entries[static_cast<size_t>(i)].id = i;
  rankingList->SetList(entries.data(), n);
  ListOn(rankingList, 1);
  for (int32_t row = 0; row < rankingList->entryCount; ++row) {
    // The cursor starts on the first entry, looked up by id and not assumed to be in row 0.
    if (rankingList->entries[row].id == 0) {
      rankingList->SetCursor(row, 0);
      break;
    }
  }
  rankingList->params.hitLeft = -48.0f;
  rankingList->params.hitTop = -20.0f;
  rankingList->params.hitRight = 580.0f;
  rankingList->params.hitBottom = 400.0f;
  for (CKrQuiWindowBase* h : heads) ShowPart(h, 1, 0);
}

int32_t CKrQuiMemoryMenu::UpdateRankingMode(int32_t result) {
  char line[kWindowTextChars + 1];
  ShowPart(nowDiff, 1, 1);
  StrFormat(line, GetText(kTextNowDifficulty), DifficultyName());
  SetPartText(nowDiff, line);
  const bool pointer = WindowPointerMode();

  // While scores are coming in, only the message is shown and only leaving is possible.
  // LeaveRanking gets a 1 here so that it cancels the request.
  if (CLeaderboards::IsDownloading() != 0) {
    SetPartText(vrMsg, GetText(kTextDownloading));
    ShowPart(vrMsg, 1, 0);
    for (CKrQuiWindowBase* w : {vrDispTotal, static_cast<CKrQuiWindowBase*>(rankingList), diffHelp, vrLr, vrToggle,
                                vrDispType, heads[0], heads[1], heads[2], heads[3]})
      ShowPart(w, 0, 0);
    if (!pointer && CanAcceptInput() && IsActionTrigger("Back", 0)) {
      pressState = 1;
      pressKind = kDecide;
      pressedPart = FindByName("EXITBTN", 0);
    }
    if (pressState == 1) LeaveRanking(pressKind, 1);
    pressState = -1;
    pressKind = 0;
    pressedPart = nullptr;
    TickSelection(1);
    return 0;
  }
  // Runs once for each request, after the download branch above has let the tick through.
  if (rankingRebuild != 0) {
    BuildRankingList();
    rankingRebuild = 0;
  }

  if (HasRankingEntries()) {
    const int32_t index = rankingList != nullptr ? rankingList->GetCursorId() : -1;
    // An index other than -1 also means that rankingList is not null, as the line above gives -1
    // without a list.
    if (index != -1 && rankingList->focus != nullptr) {
      // The index counts from the first entry of the page: index 4 on a page starting at rank 21
      // of a board of 350 shows 25 / 350.
      StrFormat(line, "%d / %d", index + CLeaderboards::GetFirstRank(), CLeaderboards::GetBoardSize());
      SetPartText(vrDispTotal, line);
      ShowPart(vrDispTotal, 1, 0);
      // The view around the player hides the position line again.
      if (CLeaderboards::IsAroundMe() == 1) ShowPart(vrDispTotal, 0, 0);
    }
    SetPartText(vrDispType, "");
    ShowPart(vrMsg, 0, 0);
    for (CKrQuiWindowBase* w : {static_cast<CKrQuiWindowBase*>(rankingList), diffHelp, vrLr, vrToggle, vrDispType,
                                heads[0], heads[1], heads[2], heads[3]})
      ShowPart(w, 1, 0);
  } else if (CLeaderboards::HasFailed() != 0) {
    SetPartText(vrMsg, GetText(kTextFailed));
    // After a failure paging and the view toggle are hidden, and their keys are refused below. The
    // difficulty help stays, because that key still sends a new request.
    for (CKrQuiWindowBase* w : {vrLr, vrToggle, vrDispTotal, static_cast<CKrQuiWindowBase*>(rankingList), heads[0],
                                heads[1], heads[2], heads[3]})
      ShowPart(w, 0, 0);
    for (CKrQuiWindowBase* w : {vrDispType, diffHelp, vrMsg}) ShowPart(w, 1, 0);
  } else {
    SetPartText(vrMsg, GetText(kTextNoEntries));
    // An empty board keeps the toggle, since the other view can still be requested.
    for (CKrQuiWindowBase* w : {vrLr, vrDispTotal, static_cast<CKrQuiWindowBase*>(rankingList), heads[0], heads[1],
                                heads[2], heads[3]})
      ShowPart(w, 0, 0);
    SetPartText(vrDispType, "");
    for (CKrQuiWindowBase* w : {vrToggle, vrDispType, diffHelp, vrMsg}) ShowPart(w, 1, 0);
  }

  if (!pointer && CanAcceptInput()) {
    if (IsActionTrigger("Enter", 0) && focus != nullptr) {
      pressState = 1;
      pressKind = kDecide;
      pressedPart = focus;
      // Enter counts as a press only on the exit button. On another focused part it is dropped
      // here, and a chosen row arrives through decidedIndex.
      if (focus->params.partId != kExitPart) pressState = -1;
    }
    if (IsActionTrigger("Back", 0)) {
      pressState = 1;
      pressKind = kDecide;
      pressedPart = FindByName("EXITBTN", 0);
    } else if (HasRankingEntries() && (IsActionTrigger("PageR", 0) || IsActionTrigger("PageL", 0))) {
      // PageL asks for the page before, PageR for the one after. A direction of 0 elsewhere asks
      // without paging.
      RequestRanking(IsActionTrigger("PageL", 0) ? -1 : 1);
      PlayWindowSound(kSoundDecide);
    } else if (DifficultyKey()) {
      if (StepDifficulty(DifficultyStep())) PlayWindowSound(kSoundDecide);
      RequestRanking(0);
    } else if (CLeaderboards::HasFailed() == 0 && IsActionTrigger("Information1", 0)) {
      PlayWindowSound(kSoundDecide);
      // Flips between 0 and 1; the scores have to be requested again because the other view holds
      // different entries.
      CLeaderboards::SetAroundMe(CLeaderboards::IsAroundMe() ^ 1);
      RequestRanking(0);
    }
  }

  if (rankingList != nullptr && rankingList->decidedIndex >= 0) {
    const int32_t decided = rankingList->decidedIndex;
    // Taken once, otherwise the overlay would be opened again on each tick.
    rankingList->decidedIndex = -1;
    uint64_t user = 0;
    // The Steam overlay is opened on the stats of the chosen player. The sound is played only if
    // the id was found and the call reports success.
    if (CLeaderboards::GetEntrySteamId(decided, &user) &&
        platform::achievements::ActivateGameOverlayToUser("stats", user))
      PlayWindowSound(kSoundDecide);
  }

  if (pressState == 1) LeaveRanking(pressKind, 0);
  pressState = -1;
  pressKind = 0;
  pressedPart = nullptr;
  TickSelection(1);
  return result;
}

void CKrQuiMemoryMenu::LeaveRanking(int32_t eventKind, int32_t cancel) {
  CKrQuiWindowBase* exit = FindByName("EXITBTN", 0);
  if (!CanPress(exit)) return;
  exit->SetFocused(1, 0);
  if (eventKind != kDecide) return;
  // Only the download branch asks for this, as there is no request to stop afterwards.
  if (cancel != 0) CLeaderboards::Cancel();
  mode = 0;
  ListOn(rankingList, 0);
  SwitchTab(CurrentTabId());
  // At a frame step of 1 this skips two ticks, so the press that left the ranking does not also
  // close the gallery.
  inputDelay = 2.0f;
  RestoreCursor(LastEntry(), 1);
  PlayWindowSound(kSoundBack);
}

// ---- drawing ---------------------------------------------------------------------------

void CKrQuiMemoryMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // An invisible gallery skips its backdrop and children, and clears the pending draw itself
  // because the base Draw is not reached.
  if (drawPending == 0 || alpha < 0.01f) {
    drawPending = 0;
    return;
  }
  // The backdrop goes first, so that the own entry and the windows are drawn over it.
  DrawBackdrop();
  if (mode == 1) DrawOwnEntry(text);
  CKrQuiWindowBase::Draw(graphics, tex, text);
}

void MemoryBackdropView(Mat44* view) {
  const Vec4 eye{0.0f, -2073.92f, 0.0f, 1.0f};
  const Vec4 target{0.0f, 4.0f, 0.0f, 1.0f};
  MatLookAt(*view, eye, target, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f);
}

void CKrQuiMemoryMenu::DrawBackdrop() {
  CGame* game = Game();
  GraphicSystem* kernel = game != nullptr ? game->kernel : nullptr;
  if (kernel == nullptr) return;
  for (const int32_t state : {kRsDepthTest, kRsDepthCompare, kRsDepthWrite, kRsDepthFunc, kRsCulling, kRsBlend})
    kernel->SetRenderState(state, 0, 0);
  kernel->SetRenderState(kRsAlphaTest, 1, kPassAlphaReference);
  kernel->SetRenderState(kRsState11, 1, 0);
  Mat44 projection;
  Mat44 view;
  Mat44 world;
  MakePerspective(&projection, 0.001745f, 1.7647099f, 10.0f, 5000.0f);
  MemoryBackdropView(&view);
  world.SetIdentity();
  // Rises from 0 to full strength at a visibleFade of 5 and falls back to 0 at 10; 2.5 and 7.5
  // both give 0.5.
  const float strength = (5.0f - std::fabs(5.0f - visibleFade)) / 5.0f;
  const Vec4 colour{strength, strength, strength, strength};
  // Emptied before and after, so the passes below draw the backdrop alone and nothing of it is
  // left for later drawing.
  ResetModelDrawList();
  if (backdrop != nullptr) {
    // The draw mode belongs to the whole game, so it is put back for whatever is drawn next.
    const int32_t mode = game->drawMode;
    game->drawMode = kBackdropDrawMode;
    UpdateModel(backdrop, &world, &view, nullptr, modelTime, nullptr, 0);
    DrawModel(backdrop, nullptr, &view, &projection, nullptr, kDrawEveryNode, &colour, nullptr, -1, -1, nullptr);
    game->drawMode = mode;
  }
  for (int32_t pass = 0; pass < 3; ++pass) FlushModelDrawList(nullptr, &view, &projection, nullptr, pass);
  ResetModelDrawList();
}

// Copies the player's own result into text ready for drawing. Without an own entry it gives false
// and leaves the fields alone.
bool OwnRankingEntry::Fill() {
  if (CLeaderboards::HasOwnEntry() == 0) return false;
  StrFormat(name, "%s", CLeaderboards::GetOwnName());
  StrFormat(rank, "%d", CLeaderboards::GetOwnRank());
  party = static_cast<uint32_t>(CLeaderboards::GetOwnDetail());
  const int32_t score = CLeaderboards::GetOwnScore();
  FormatBattleTime(time, sizeof time, score < 1 ? kNoScoreFrames : score, 0, 0);
  return true;
}

void CKrQuiMemoryMenu::DrawOwnEntry(TextRenderer* text) {
  OwnRankingEntry own;
  // All the reasons not to draw are tested before the layout is pushed, because a return after
  // that would leave it pushed.
  if (text == nullptr || CLeaderboards::IsDownloading() != 0 || rankingRebuild != 0 || !own.Fill()) return;
  PushHiResLayout();
  constexpr float kScale = 1.575f;
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  const char* labels[] = {"Name", "Rank", "Party", "Time"};
  for (int32_t line = 0; line < 4; ++line) {
    const float y = OwnRankingEntry::LineY(line);
    DrawShadowText(text, OwnRankingEntry::kLabelX, y, labels[line], kWhite, 0.0f, alpha, kScale, 1.0f, 0.0f);
    DrawShadowText(text, OwnRankingEntry::kColonX, y, ":", kWhite, 0.0f, alpha, kScale, 1.0f, 0.0f);
  }
  int32_t width = 0;
  int32_t height = 0;
  MeasureText(text, own.name, 14.0f / 16.0f, &width, &height, 1.0f);
  // A name measuring more than 100 is narrowed to fit: 125 gives a factor of 0.8.
  const float factor = width > 100 ? 100.0f / static_cast<float>(width) : 1.0f;
  const float x = OwnRankingEntry::kValueX;
  DrawShadowText(text, x, OwnRankingEntry::LineY(0), own.name, kWhite, 0.0f, alpha, kScale, factor, 0.0f);
  DrawShadowText(text, x, OwnRankingEntry::LineY(1), own.rank, kWhite, 0.0f, alpha, kScale, 1.0f, 0.0f);
  DrawPartyIcons(own.party, x, OwnRankingEntry::LineY(2), 0.4f, alpha);
  DrawShadowText(text, x, OwnRankingEntry::LineY(3), own.time, kWhite, 0.0f, alpha, kScale, 1.0f, 0.0f);
  PopHiResLayout();
}

bool RankingRowCell::Fill(int32_t index) {
  // The list may still hold rows while the entries change, so an index outside the present entries
  // gives false and the row stays empty.
  if (index < 0 || index >= CLeaderboards::GetEntryCount()) return false;
  StrFormat(rank, "%d", CLeaderboards::GetEntryRank(index));
  name = CLeaderboards::GetEntryName(index);
  uint64_t user = 0;
  // The player's own row is recognised by its Steam id, not by name, and gets its own colour.
  const bool own = CLeaderboards::GetEntrySteamId(index, &user) && CLeaderboards::IsOwnEntry(user);
  nameColour = own ? kOwnNameColour : kNameColour;
  party = static_cast<uint32_t>(CLeaderboards::GetEntryDetail(index));
  FormatBattleTime(time, sizeof time, CLeaderboards::GetEntryScore(index), 0, 0);
  return true;
}

namespace {

// A text at the row's scale, narrowed to fit the room.
void DrawRowText(TextRenderer* text, float x, float y, const char* value, float scale, float room, float alpha,
                 uint32_t colour) {
  // The size is cut to a whole number: at a scale of 1, 18.375 becomes 18.
  const auto size = static_cast<int32_t>(14.0f * 1.3125f * scale);
  int32_t width = 0;
  MeasureTaggedText(text, value, size, 1.0f, &width, nullptr, nullptr);
  // A room of 0 means no limit. A text of 200 in a room of 150 is narrowed to 0.75.
  const float xscale = room > 0.0f && static_cast<float>(width) > room ? room / static_cast<float>(width) : 1.0f;
  DrawTaggedText(text, static_cast<int32_t>(x), static_cast<int32_t>(y), value, size, alpha, xscale, -1, 0,
                 colour & 0xFFFFFFu, 0);
}

void DrawRankingCell(CKrQuiDiaryListBtn* row, GraphicSystem*, CTexMgr*, TextRenderer* text, float x, float y,
                     float alpha, float scale) {
  RankingRowCell cell;
  // entryId is the leaderboard index that BuildRankingList put into the row.
  if (text == nullptr || !cell.Fill(row->entryId)) return;
  DrawRowText(text, x - 18.0f, y + 8.0f, cell.rank, scale, 30.0f * scale, alpha, RankingRowCell::kNameColour);
  DrawRowText(text, x + 37.0f, y + 8.0f, cell.name, scale, 150.0f * scale, alpha, cell.nameColour);
  DrawPartyIcons(cell.party, x + 282.0f, y + 1.0f, 0.6f, alpha);
  DrawRowText(text, x + 392.0f, y + 8.0f, cell.time, scale, 0.0f, alpha, RankingRowCell::kNameColour);
}

}  // namespace

// Draws one small face for each set bit of the mask, from left to right in member order.
void DrawPartyIcons(uint32_t mask, float x, float y, float scale, float alpha) {
  CGame* game = Game();
  if (game == nullptr || game->texMgr == nullptr) return;
  // The small faces: five columns of 48 x 64 texel cells on a 256 x 128 sheet.
  const int32_t sheet = game->gameTextures[kGameTexMinFace];
  if (sheet < 0) return;
  const MenuUnitsScope units;
  // Sizes are cut to whole units: a scale of 0.35 gives 16 by 22, so with the gap of 4 the faces
  // are 20 apart and three of them cover 56.
  const auto w = static_cast<int32_t>(48.0f * scale);
  const auto h = static_cast<int32_t>(64.0f * scale);
  const auto top = static_cast<float>(static_cast<int32_t>(y));
  int32_t k = 0;
  for (int32_t member = 0; member < kPartyMemberCount; ++member) {
    if ((mask >> member & 1u) == 0) continue;
    float cx = 0.0f;
    float cy = 0.0f;
    GetIconGridPos5(member, &cx, &cy);
    // k counts the faces drawn and not the members, so characters missing from the mask leave no
    // gap.
    const auto left = static_cast<float>(static_cast<int32_t>(x) + k * (w + 4));
    game->texMgr->DrawSpriteEx(sheet, left, top, left + static_cast<float>(w), top + static_cast<float>(h),
                               cx / 256.0f, cy / 128.0f, (cx + 47.0f) / 256.0f, (cy + 62.0f) / 128.0f, 0.0f, alpha,
                               0.0f, 0xFFFFFFFFu, 0u);
    ++k;
  }
}

void RegisterMemoryClasses() {
  RegisterMenuClass(83, &MakeMenuClass<CKrQuiMemoryMenu>);
  RegisterMenuClass(84, &MakeMenuClass<CKrQuiMemoryContents>);
  RegisterMenuClass(85, &MakeMenuClass<CKrQuiMemoryCollectRatio>);
  // Links the ranking rows to their drawing: a list using cell drawer 9 has its rows drawn by
  // DrawRankingCell.
  SetListCellDrawer(9, &DrawRankingCell);
}
