/*
 * Lets the player put skills on a party member's shortcut buttons. In step 0 the shortcut rows and
 * the character selection are shown; choosing a row opens step 1, a list of the member's learned
 * skills headed by an entry that removes the assignment. Update compares what is focused with
 * lastShown to refresh the caption and info pane, then acts on a decision, and ReturnToShortcuts
 * reads the rows again from the game data. Rows and info pane look skills up by member and slot,
 * so those two numbers are what the parts hand to each other.
 */
#include "menu/skill_menu.h"

#include <cstring>

#include "actor/game_state.h"
#include "actor/screen_effects.h"
#include "core/sys/str_format.h"
#include "core/table/char_table.h"
#include "core/table/text_db.h"
#include "graphics/texture/tex_mgr.h"
#include "input/key_binding.h"
#include "menu/camp_menu.h"
#include "menu/chara_status.h"
#include "menu/equip_menu.h"
#include "menu/item_list.h"
#include "render/hud_icons.h"
#include "render/text_renderer.h"
#include "menu/menu_parts.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/system_data.h"
#include "ui/menu_factory.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kMembers = 10;
constexpr int32_t kSkillSlots = 13;
constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kOpenSound = 0;
constexpr int32_t kExitSound = 1;
constexpr int32_t kAssignSound = 13;
// Distinct from -1, which marks an empty shortcut, so a list row can tell the remove entry from a
// row without a skill.
constexpr int32_t kRemoveEntry = -2;
constexpr int32_t kNoSkillTitle = 134;
constexpr int32_t kRemoveText = 129;
constexpr int32_t kEmptyText = 130;
constexpr int32_t kPowerLabel = 116;
constexpr int32_t kPadTypeNoPad = 2;
// Indexed by shortcut number, although the size is that of the ratings; LookSkillRow checks the
// index against the same constant.
constexpr int32_t kTagIcons[kSkillRatings] = {108, 106, 107, 105};
constexpr int32_t kTagButtonIcon = 104;
// A full-width colon in the texts' encoding.
#define FULL_COLON "\x81\x46"

bool IsMemberIndex(int32_t m) { return m >= 0 && m < kMembers; }

}  // namespace

// ---- the menu -------------------------------------------------------------------------------

void CKrQuiSkillMenu::BindParts() {
  CKrQuiWindowBase::BindParts();
  view = BindPart<CKrQuiChara2DView>(this, "CHARA2DVIEW");
  skillList = BindPart<CKrQuiItemListMenu>(this, "SKILLLIST");
  caption = BindPart<CKrQuiItemCaption>(this, "ITEMCAPTION");
  status = BindPart<CKrQuiCharaStatus>(this, "CHARASTATUS");
  info = BindPart<CKrQuiSkillInfo>(this, "SKILLINFO");
  select = BindPart<CKrQuiCampCharaSelect>(this, "CHARASELECT");
  shortcuts = BindPart<CKrQuiEquipSkillList>(this, "EQUIPSKILLLIST");
  equipped = BindPart<CKrQuiSkillListBtn>(this, "EQUIPEDSKILL");
}

// The character selection decides when there is one; otherwise the member stored last stays
// selected.
int32_t CKrQuiSkillMenu::SelectedMember() const { return select != nullptr ? select->Selected() : member; }

void CKrQuiSkillMenu::Refresh() {
  ShowPart(skillList, 0, 1);
  ShowPart(equipped, 0, 1);
  ShowPart(info, 0, 1);
  SelectMember(SelectedMember());
  // Set after SelectMember, which leaves kForceRefresh there; -1 stands for nothing focused.
  lastShown = -1;
  pageLatch = 1;
  CKrQuiWindowBase::Refresh();
}

// Points the parts at a member and reloads the shortcut rows from the game data. An index outside
// 0..9 leaves the status part and the rows as they were, while the view, caption and info pane are
// still updated.
void CKrQuiSkillMenu::SelectMember(int32_t m) {
  member = m;
  const GameMain* main = MenuGameMain();
  if (IsMemberIndex(m)) {
    if (status != nullptr) status->SetMemberPlain(m);
    if (shortcuts != nullptr) {
      shortcuts->member = m;
      for (int32_t i = 0; i < kEquipSlotButtons; ++i) {
        auto* row = dynamic_cast<CKrQuiSkillListBtn*>(shortcuts->slots[i]);
        if (row == nullptr) continue;
        row->member = m;
        // The row receives the skill slot stored for shortcut i, or -1 without a game. Setting
        // shortcut to i is what gives the row its button tag.
        row->slot = main != nullptr ? main->members[m].shortcuts[i] : -1;
        row->markWord = 0;
        row->shortcut = i;
      }
    }
  }
  if (view != nullptr) view->SetChara(m, 0);
  if (caption != nullptr) {
    caption->mode = CKrQuiItemCaption::kModeSkill;
    caption->member = SelectedMember();
    caption->slot = -1;
  }
  if (info != nullptr) info->SetSkill(-1, -1);
  lastShown = kForceRefresh;
}

int32_t CKrQuiSkillMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Cleared once Back has been handled, because OnExit may already have changed the step: the
  // branch for the new step still refreshes the texts below but must not act on an old press.
  bool decisions = true;
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      OnExit(kDecide);
      decisions = false;
    } else if (step == 0) {
      // The page keys work on the character selection, and the change is noticed further down when
      // SelectedMember differs from member. In step 1 they are not read, so the member cannot
      // change under an open list.
      StepPageKeys(&pageLatch, select);
    }
  }

  if (step == 1 && skillList != nullptr) {
    const int32_t cursor = skillList->GetCursorItem();
    if (cursor != lastShown) {
      if (skillList->focus != nullptr && skillList->focus->GetFocusCount() != 0) {
        lastShown = cursor;
        if (info != nullptr) info->SetSkill(member, cursor);
        if (caption != nullptr) {
          caption->mode = CKrQuiItemCaption::kModeSkill;
          caption->member = SelectedMember();
          caption->slot = cursor;
        }
      } else {
        // Without a focused row lastShown is -1 whatever the list reports, so the texts are filled
        // in as soon as a row gains the focus.
        lastShown = -1;
        if (info != nullptr) info->SetSkill(member, -1);
        if (caption != nullptr) caption->mode = CKrQuiItemCaption::kModeNone;
      }
    }
    if (decisions && skillList->decidedEntry >= 0) {
      // The shortcut number is the distance of the chosen button's part id from the first shortcut
      // part, so the first button gives 0. A missing button gives -1 and nothing is assigned.
      const int32_t k = chosenButton != nullptr ? chosenButton->params.partId - kFirstShortcutPart : -1;
      if (k >= 0 && k < kEquipSlotButtons) {
        PlayWindowSound(kAssignSound);
        // The assignment comes before ReturnToShortcuts, which reloads the rows from the stored
        // shortcuts and would otherwise show the old skill. For the remove entry the id passed is
        // -2.
        AssignSkillShortCut(member, k, skillList->decidedId);
      }
      ReturnToShortcuts();
    }
  } else if (step == 0) {
    CKrQuiWindowBase* focused = shortcuts != nullptr ? shortcuts->focus : nullptr;
    if (focused == nullptr || focused->GetFocusCount() == 0) {
      if (lastShown != -1) {
        if (caption != nullptr) {
          caption->mode = CKrQuiItemCaption::kModeSkill;
          caption->slot = -1;
        }
        if (info != nullptr) info->SetSkill(-1, -1);
        lastShown = -1;
      }
    } else if (focused->params.partId != lastShown) {
      lastShown = focused->params.partId;
      auto* row = dynamic_cast<CKrQuiSkillListBtn*>(focused);
      const int32_t slot = row != nullptr ? row->slot : -1;
      if (slot < 0) {
        if (caption != nullptr) caption->SetText(GetText(kNoSkillTitle), nullptr);
      } else {
        if (caption != nullptr) {
          caption->mode = CKrQuiItemCaption::kModeSkill;
          caption->member = member;
          caption->slot = slot;
        }
        if (info != nullptr) info->SetSkill(member, slot);
      }
    }
    if (decisions && shortcuts != nullptr) {
      const int32_t selected = SelectedMember();
      // A change of member wins over a pressed button: the rows are reloaded first, and the press,
      // made on the former member's rows, is dropped below.
      if (selected == member) {
        const int32_t k = shortcuts->pendingPart - kFirstShortcutPart;
        if (k >= 0 && k < kEquipSlotButtons) OpenSkillList(shortcuts->pendingState, k);
      } else {
        SelectMember(selected);
      }
    }
  }
  // Cleared in both steps, so a press made while the list was open cannot open it again after the
  // return.
  if (shortcuts != nullptr) shortcuts->pendingPart = -1;
  TickSelection(0);
  return r;
}

// The exit button acts at once from here, while shortcut presses wait in pendingPart until Update.
CKrQuiWindowBase* CKrQuiSkillMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  if (TouchedPartId(hit, regionId, value) == kExitPart) OnExit(static_cast<int32_t>(state));
  return hit;
}

// Leaves one level: from the skill list to the shortcuts, from the shortcuts out of the menu.
// Codes other than 3 only give the button the focus.
void CKrQuiSkillMenu::OnExit(int32_t code) {
  CKrQuiWindowBase* exit = FindByName("EXITBTN", 0);
  if (exit != nullptr && exit->CanAcceptInput()) exit->SetFocused(1, 0);
  if (code != kDecide) return;
  PlayWindowSound(kExitSound);
  if (step == 1) {
    ReturnToShortcuts();
  } else {
    RequestClose();
  }
}

// Opens step 1 for shortcut k. Any code but 3 stops after moving the focus, so touching a row
// without deciding leaves the step unchanged.
void CKrQuiSkillMenu::OpenSkillList(int32_t code, int32_t k) {
  if (k < 0 || k >= kEquipSlotButtons || shortcuts == nullptr) return;
  CKrQuiWindowBase* button = shortcuts->slots[k];
  if (button != nullptr && button->CanAcceptInput()) button->SetFocused(1, 0);
  if (code != kDecide) return;
  PlayWindowSound(kOpenSound);
  shortcut = k;
  step = 1;
  // Update works out the target shortcut from this button when a skill is decided.
  chosenButton = button;
  ShowPart(skillList, 1, 0);
  ShowPart(equipped, 1, 0);
  ShowPart(info, 1, 0);
  const int32_t m = SelectedMember();
  if (equipped != nullptr) {
    const auto* row = dynamic_cast<const CKrQuiSkillListBtn*>(button);
    // This row repeats the current assignment next to the list; markWord 1 makes DrawItem add the
    // mark cell.
    equipped->member = m;
    equipped->slot = row != nullptr ? row->slot : -1;
    equipped->markWord = 1;
    equipped->shortcut = k;
  }
  ShowPart(shortcuts, 0, 0);
  ShowPart(select, 0, 0);
  const GameMain* main = MenuGameMain();
  // Room for the remove entry and 13 skills, the most the loop can add. With skills learned in
  // slots 0 and 3 the list is -2, 0, 3.
  int32_t ids[1 + kSkillSlots];
  int32_t count = 0;
  ids[count++] = kRemoveEntry;
  for (int32_t s = 0; s < kSkillSlots && main != nullptr && IsMemberIndex(m); ++s) {
    if (main->GetSlotSkillLevel(m, s) >= 1) ids[count++] = s;
  }
  // The member index goes along as a block of one 32-bit word, the form that
  // CKrQuiSkillListBtn::SetItem reads.
  if (skillList != nullptr) skillList->SetList(ids, nullptr, count, &m, static_cast<int32_t>(sizeof m));
}

void CKrQuiSkillMenu::ReturnToShortcuts() {
  step = 0;
  pageLatch = 1;
  ShowPart(shortcuts, 1, 0);
  ShowPart(select, 1, 0);
  // The selection is refreshed before SelectMember below asks it for the current member.
  if (select != nullptr) select->Refresh();
  ShowPart(skillList, 0, 0);
  ShowPart(equipped, 0, 0);
  ShowPart(info, 0, 1);
  SelectMember(SelectedMember());
  if (shortcuts != nullptr && shortcuts->focus != nullptr) shortcuts->focus->SetFocused(0, 1);
}

// ---- the skill row ---------------------------------------------------------------------------

void CKrQuiSkillListBtn::BindParts() {
  CKrQuiWindowBase::BindParts();
  button = FindByName("SKILLLISTBTN", 0);
}

// Takes the member from the first word of the block. A missing or short block, or an index outside
// 0..9, keeps the member the row already had.
void CKrQuiSkillListBtn::SetItem(intptr_t newSlot, intptr_t mark, intptr_t block, intptr_t size) {
  if (block != 0 && size >= static_cast<intptr_t>(sizeof(int32_t))) {
    int32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(block), sizeof word);
    if (IsMemberIndex(word)) member = word;
  }
  slot = static_cast<int32_t>(newSlot);
  markWord = static_cast<int32_t>(mark);
  // List rows belong to no shortcut, and -1 keeps LookSkillRow from giving them a button tag.
  shortcut = -1;
}

void CKrQuiSkillListBtn::SetValue(int32_t value) { rowValue = value; }
int32_t CKrQuiSkillListBtn::GetValue() const { return rowValue; }
void CKrQuiSkillListBtn::SetState(int32_t state) { rowState = state; }
int32_t CKrQuiSkillListBtn::GetState() const { return rowState; }

// Works out the texts and ratings of a row without drawing. The result is reset first, so the
// early return for a row without a skill leaves details false, and DrawItem then draws neither
// icon nor bars.
void LookSkillRow(const GameMain& main, const CKrQuiSkillListBtn& row, int32_t padType, SkillRowLook* look) {
  *look = SkillRowLook{};
  if (row.rowValue >= 0 && row.shortcut >= 0 && row.shortcut < kSkillRatings) {
    char button[32] = {};
    if (padType != kPadTypeNoPad) StrFormat(button, "#%dP", kTagButtonIcon);
    // Shortcut 2 gives "#104P#107P", or "#107P" alone when the pad type says there is no pad.
    StrFormat(look->tag, "%s#%dP", button, kTagIcons[row.shortcut]);
  }
  const int32_t level = IsMemberIndex(row.member) ? main.GetSlotSkillLevel(row.member, row.slot) : -1;
  // A level below 1 counts as no skill, as does a member index out of range, so the record is not
  // requested for either.
  const SkillRecord* skill = level >= 1 ? main.GetSlotSkill(row.member, row.slot) : nullptr;
  if (row.slot == kRemoveEntry || skill == nullptr) {
    const char* text = GetText(row.slot == kRemoveEntry ? kRemoveText : kEmptyText);
    StrFormat(look->title, "%s", text != nullptr ? text : "");
    return;
  }
  look->details = true;
  StrFormat(look->title, "%s", skill->name);
  look->icon = main.GetSlotSkillIcon(row.member, row.slot);
  StrFormat(look->level, "LV%2d", level);
  const int32_t next = main.GetSlotSkillNextExp(row.member, row.slot);
  // A negative threshold means there is no next level to count towards. Otherwise the experience
  // still missing is shown: threshold 500 with 320 earned gives 180.
  if (next < 0) {
    StrFormat(look->next, "%s", FULL_COLON "----");
  } else {
    StrFormat(look->next, FULL_COLON "%4d", next - main.GetSlotSkillExp(row.member, row.slot));
  }
  StrFormat(look->power, FULL_COLON "%4d", main.GetSlotSkillCost(row.member, row.slot));
  // The order power, stun, range, area must match the labels in DrawItem and the bar colours.
  look->ratings[0] = main.GetSlotSkillPowerRating(row.member, row.slot);
  look->ratings[1] = main.GetSlotSkillStunRating(row.member, row.slot);
  look->ratings[2] = main.GetSlotSkillRangeRating(row.member, row.slot);
  look->ratings[3] = main.GetSlotSkillAreaRating(row.member, row.slot);
}

void CKrQuiSkillListBtn::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  DrawListRow(this, button, rowState, graphics, tex, text);
}

// Draws a black track of full length for each rating and a coloured bar over it: rating 7 on a
// length of 108 fills 75.6. Ratings must stay within 0 to 10, as a larger one would run past the
// track.
void DrawRatingBars(CTexMgr* tex, const int32_t* ratings, float left, float top, float length, float height,
                    float step, float alpha, uint32_t colour) {
  if (tex == nullptr) return;
  static constexpr uint32_t kBarColours[kSkillRatings] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u};
  for (int32_t k = 0; k < kSkillRatings; ++k) {
    const float y = top + step * static_cast<float>(k);
    tex->FillRectF(left, y, left + length, y + height, 0xFF000000u, 0.0f, alpha, 0.0f);
    const float filled = static_cast<float>(ratings[k]) / 10.0f;
    // A rating of 0 or less leaves just the track.
    if (filled <= 0.01f) continue;
    uint32_t c = kBarColours[k];
    MulColor(&c, colour);
    tex->FillRectF(left, y, left + filled * length, y + height, c, 0.0f, alpha, 0.0f);
  }
}

void CKrQuiSkillListBtn::DrawItem(GraphicSystem*, CTexMgr* tex, TextRenderer* text, float x, float y, float opacity,
                                  float s) {
  GameMain* main = MenuGameMain();
  if (main == nullptr || text == nullptr) return;
  SkillRowLook look;
  LookSkillRow(*main, *this, GetSystemData().UByte(kSysPadType), &look);
  const float w = params.width;
  // An offset in the row, scaled about the row's centre.
  auto X = [&](float dx) { return (dx - w / 2.0f) * s + w / 2.0f + x; };
  // With height 80 and scale 0.5, an offset of 60 lands at y + 50; at scale 1 offsets are
  // unchanged.
  auto Y = [&](float dy) { return (dy - params.height / 2.0f) * s + params.height / 2.0f + y; };
  // Gives the horizontal factor that fits a text into its room: width 200 at size 1.75 takes 350,
  // so a room of 236 gives about 0.67. Empty text has width 0 and returns 1, avoiding a division
  // by zero.
  auto Squeeze = [&](const char* str, float size, float room) {
    int32_t width = 0;
    MeasureText(text, str, 1.0f, &width, nullptr, 1.0f);
    return width > 0 && static_cast<float>(width) * size > room ? room / (static_cast<float>(width) * size) : 1.0f;
  };
  const uint32_t rgb = colour & 0xFFFFFFu;
  if (look.tag[0] != '\0') {
    DrawTaggedText(text, static_cast<int32_t>(X(300.0f)), static_cast<int32_t>(Y(4.0f)), look.tag, 32, opacity, 1.0f,
                   -1, 0, rgb, 0);
  }
  const float nameSize = 28.0f / 16.0f * s;
  // The title gets less room when the level and icon share its line.
  const float room = look.details ? 236.0f : 365.0f;
  DrawShadowText(text, X(30.0f), Y(6.0f), look.title, rgb, 0.0f, opacity, nameSize, Squeeze(look.title, nameSize, room),
                 0.0f);
  if (look.details) {
    DrawSkillIcon(*main, look.icon, static_cast<int32_t>(X(373.0f)), static_cast<int32_t>(Y(4.0f)), opacity,
                  72.0f / 48.0f * s, colour, 0);
    DrawShadowText(text, X(244.0f), Y(10.0f), look.level, rgb, 0.0f, opacity, 24.0f / 16.0f * s, 1.0f, 0.0f);
    DrawShadowText(text, X(44.0f), Y(37.0f), "NEXT", rgb, 0.0f, opacity, 20.0f / 16.0f * s, 1.0f, 0.0f);
    DrawShadowText(text, X(104.0f), Y(37.0f), look.next, rgb, 0.0f, opacity, 20.0f / 16.0f * s, 1.0f, 0.0f);
    const char* label = GetText(kPowerLabel);
    DrawShadowText(text, X(44.0f), Y(53.0f), label != nullptr ? label : "", rgb, 0.0f, opacity, 20.0f / 16.0f * s,
                   1.0f, 0.0f);
    DrawShadowText(text, X(104.0f), Y(53.0f), look.power, rgb, 0.0f, opacity, 20.0f / 16.0f * s, 1.0f, 0.0f);
    static constexpr const char* kLabels[kSkillRatings] = {"POWER", "STUN", "RANGE", "AREA"};
    for (int32_t k = 0; k < kSkillRatings; ++k) {
      DrawShadowText(text, X(184.0f), Y(38.0f + 8.0f * static_cast<float>(k) * s), kLabels[k], rgb, 0.0f, opacity,
                     10.0f / 16.0f * s, 1.0f, 0.0f);
    }
    DrawRatingBars(tex, look.ratings, X(224.0f), Y(42.0f), 108.0f * s, 4.0f * s, 8.0f * s, opacity, colour);
  }
  if (markWord != 0) {
    // The cell keeps its place and grows by the scale about its own centre.
    const float cx = x + 359.0f + 48.0f;
    const float cy = y - 9.0f + 48.0f;
    // At scale 1 the cell runs from x + 359 to x + 455, at scale 0.5 from x + 383 to x + 431.
    const float half = 48.0f * s;
    DrawMarkCell(tex, cx - half, cy - half, cx + half, cy + half, opacity, 0xFFFFFFFFu);
  }
}

// ---- the info pane ---------------------------------------------------------------------------

void CKrQuiSkillInfo::BindParts() {
  CKrQuiWindowBase::BindParts();
  name = FindByName("SKILLNAME", 0);
  level = FindByName("SKILLLEVEL", 0);
  next = FindByName("SKILLNEXP", 0);
  power = FindByName("SKILLSP", 0);
  if (level != nullptr) level->SetText("--");
  if (next != nullptr) next->SetText("----");
  if (power != nullptr) power->SetText("---");
}

void CKrQuiSkillInfo::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // Read before the base Draw, which may clear the flag; the bars are wanted only when the window
  // itself was due to be drawn.
  const bool pending = drawPending != 0;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (!pending || alpha <= 0.001f) return;
  // The bars are not child parts, so their place is computed here from the window's position,
  // scroll and running movement.
  float left = params.x + screenX + params.scrollX;
  float top = params.y + screenY + params.scrollY;
  BlendMoveFromLinear(*this, &left, &top);
  const MenuUnitsScope units;
  DrawRatingBars(tex, ratings, left + 112.0f, top + 134.0f, 112.0f, 8.0f, 24.0f, alpha, colour);
}

// Fills the texts and ratings for a member's skill slot. Passing -1 for the member, or a slot with
// a level below 1, blanks the pane; callers use this when nothing is focused.
void CKrQuiSkillInfo::SetSkill(int32_t m, int32_t s) {
  member = m;
  slot = s;
  const GameMain* main = MenuGameMain();
  const SkillRecord* skill = nullptr;
  int32_t lv = -1;
  if (main != nullptr && IsMemberIndex(m)) {
    lv = main->GetSlotSkillLevel(m, s);
    if (lv >= 1) skill = main->GetSlotSkill(m, s);
  }
  auto Put = [](CKrQuiWindowBase* part, const char* value) {
    if (part != nullptr) part->SetText(value);
  };
  if (skill == nullptr) {
    Put(name, "");
    Put(level, "----");
    Put(next, "----");
    Put(power, "----");
    // Zeroed ratings make Draw show empty tracks instead of the previous skill's bars.
    for (int32_t& r : ratings) r = 0;
    return;
  }
  char buffer[96];
  Put(name, skill->name);
  StrFormat(buffer, "%4d", lv);
  Put(level, buffer);
  // main needs no further check from here on, because a skill record was found only through it.
  const int32_t threshold = main->GetSlotSkillNextExp(m, s);
  if (threshold < 0) {
    Put(next, "----");
  } else {
    StrFormat(buffer, "%4d", threshold - main->GetSlotSkillExp(m, s));
    Put(next, buffer);
  }
  StrFormat(buffer, "%4d", main->GetSlotSkillCost(m, s));
  Put(power, buffer);
  // Same order as in LookSkillRow, since both feed DrawRatingBars.
  ratings[0] = main->GetSlotSkillPowerRating(m, s);
  ratings[1] = main->GetSlotSkillStunRating(m, s);
  ratings[2] = main->GetSlotSkillRangeRating(m, s);
  ratings[3] = main->GetSlotSkillAreaRating(m, s);
}

void RegisterSkillMenuClasses() {
  RegisterMenuClass(22, &MakeMenuWindow<CKrQuiSkillMenu>);
  RegisterMenuClass(23, &MakeMenuWindow<CKrQuiSkillInfo>);
  RegisterMenuClass(25, &MakeMenuWindow<CKrQuiSkillListBtn>);
}
