/*
 * Draws the party member displays of the menus: a status panel that can preview an item, a
 * portrait, a large status window and a turning 3D model. For the two status displays a Look
 * function first turns the member's parameters into texts, colours and bar widths, and Draw then
 * places the result; the panel's compare words, filled by SetCompare, choose what LookCharaStatus
 * shows. The portrait gets its picture over several updates, and a generation number tells the
 * wanted read from an outdated one. The 3D preview poses and draws the character's own field
 * model, so its Draw puts the motion frames and the field pose back before it returns.
 */
#include "menu/chara_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "actor/screen_effects.h"
#include "chardef/object_set.h"
#include "core/file/read_request.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "field/map_services.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/render_states.h"
#include "graphics/texture/tex_mgr.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "model/model_draw.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "platform/crt.h"
#include "render/hud_icons.h"
#include "render/sprite_math.h"
#include "render/text_renderer.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/hi_res_scope.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kMembers = 10;
// A slotKind of 8 means the item is to be used on the member, not worn; the panel then keeps its
// plain look.
constexpr int32_t kUseKind = 8;
// Values of ItemRecord::always as SetCompare reads them: 2 needs no condition, 1 needs at least 1
// HP, and any other value needs a reviveCounter of 0.
constexpr uint8_t kUseAlways = 2;
constexpr uint8_t kUseWhileAlive = 1;
// At or below this alpha the windows skip their own drawing.
constexpr float kHiddenAlpha = 0.001f;
constexpr float kPortraitSide = 512.0f;
// The shared menu sheet is 1024 texels square: the scroll bar's thumb is cut
// from its far corner.
constexpr float kMenuCommonSide = 1024.0f;
// Portrait tints, multiplied into the window colour for the length of one draw; fallen wins over
// greyed.
constexpr uint32_t kTintFallen = 0xFF7F3F3Fu;
constexpr uint32_t kTintGreyed = 0xFF7F7F7Fu;
// From this level on the large window shows dashes in place of experience and leaves the
// experience bar empty.
constexpr int32_t kLastLevel = 60;
constexpr int32_t kWornText = 191;
constexpr int32_t kNotWearableText = 192;
// Index into the member's shortcuts for the extra skill: entry 4 normally, entry 5 while item 197
// is worn in either accessory slot.
constexpr int32_t kExtraSkillEntry = 4;
constexpr int32_t kExtraSkillSecond = 5;
constexpr int16_t kSecondExtraItem = 197;
// Inner width of the panel's gauge: its frame sprite is 89 wide with a border of 2 on each side.
constexpr int32_t kGaugeWidth = 85;
constexpr int32_t kAilmentIcons = 12;
constexpr int32_t kMouthFace = 15;
constexpr uint32_t kPreviewClearedAttr = 0x20;
constexpr float kPreviewEyeBack = 8.5f;
constexpr float kPreviewFieldOfView = 0.2618f;
constexpr float kPreviewAspect = 1.7647f;
constexpr int32_t kPreviewDrawMode = 3;

// Gives null for a missing game or an index outside the player characters, so callers need just
// one null test before they touch the character.
CCharMgr* MemberCharacter(const CGame* game, int32_t member) {
  if (game == nullptr || member < 0 || member >= kPcCount) return nullptr;
  return game->partyChars.entries[member].character;
}

GameMain* WindowMain() {
  CGame* game = GetWindowGame();
  return game != nullptr ? game->gameMain : nullptr;
}

// Whole pixels of a bar for value of maximum; a maximum of 0 or less (no
// HP yet, or a level whose span is empty) gives an empty bar.
int32_t BarWidth(float value, float maximum, int32_t full) {
  // Written as a negated comparison so that a NaN maximum also ends here instead of reaching the
  // division.
  if (!(maximum > 0.0f)) return 0;
  // The cast drops the fraction: 50 of 200 on a bar of 85 is 21.25 and gives 21 pixels. Callers
  // that must show a sliver for a small value raise the result to 1 themselves.
  return static_cast<int32_t>(value / maximum * static_cast<float>(full));
}

// Halves round away from zero: 2.5 gives 3.
int32_t Rounded(float value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

// ---- the status panel ---------------------------------------------------------------

void CKrQuiCharaStatus::SetMemberPlain(int32_t m) {
  // A number past the table leaves the panel as it was. Negative numbers pass and are stored.
  if (m >= kMembers) return;
  member = m;
  // Forgetting the item and slot also matters for SetCompare: its test for a repeated request does
  // not look at the member, so without this reset the next member would keep the previous one's
  // numbers.
  item = -1;
  slotKind = 0;
  for (int32_t& w : compare) w = 0;
}

// Fills the compare words that LookCharaStatus reads. Word 0 says whether the item can be used or
// worn, words 3, 4 and 5 are the changes of strength, defence and maximum HP, and words 1 and 2
// ask for the strength and defence rows even when the change is 0.
void CKrQuiCharaStatus::SetCompare(int32_t newItem, int32_t kind, int32_t index) {
  CGame* game = GetWindowGame();
  GameMain* main = game != nullptr ? game->gameMain : nullptr;
  // The use check runs again on every call, without the shortcut for a repeated request, because
  // HP and the lying state can change while the same item stays selected. Words 3 to 5 may keep
  // old values here; the plain look chosen for this kind does not read them.
  if (kind == kUseKind) {
    compare[0] = compare[1] = compare[2] = 0;
    // A negative item id or a missing GameMain leaves the record null, and word 0 then stays 0.
    const ItemRecord* record = main != nullptr && newItem >= 0 ? main->GetItemRecord(newItem) : nullptr;
    const CCharMgr* character = MemberCharacter(game, member);
    if (record != nullptr && character != nullptr) {
      const uint8_t rule = record->always;
      if (rule == kUseAlways) {
        compare[0] = 1;
      } else if (rule == kUseWhileAlive) {
        // HP is fractional and below 1 counts as fallen, so 0.5 HP does not pass.
        compare[0] = character->status.hp >= 1.0f ? 1 : 0;
      } else {
        // Only while the character is not lying down.
        compare[0] = character->motion.reviveCounter == 0 ? 1 : 0;
      }
    }
    item = newItem;
    accessory = index;
    slotKind = kUseKind;
    return;
  }
  // No item and no slot: back to the plain look, without asking GameMain for a preview.
  if (newItem == -1 && kind == 0) {
    item = -1;
    slotKind = 0;
    for (int32_t& w : compare) w = 0;
    return;
  }
  // The same item, slot kind and accessory index keep the numbers already there. They are worked
  // out again after a different request or after SetMemberPlain.
  if (newItem == item && kind == slotKind && index == accessory) return;
  item = newItem;
  slotKind = kind;
  accessory = index;
  // Cleared before the preview, so that without a GameMain word 0 reads as not wearable instead of
  // showing the last item's result.
  for (int32_t& w : compare) w = 0;
  if (main != nullptr) main->PreviewEquipItem(member, newItem, kind, compare, index);
}

// Picks width and colour together. HP of 20 out of 100 gives 17 pixels in orange, 30 gives 25 in
// white, and 100 gives 85 in yellow. The test for HP below 1 comes first, so a member with 0 of 0
// HP is red and not yellow.
void StatusGauge(float hp, float maxHp, int32_t* width, uint32_t* colour) {
  int32_t w = BarWidth(hp, maxHp, kGaugeWidth);
  // Float rounding can lift a value just under the maximum to the full 85; one pixel is held back
  // so that a full bar means full HP.
  if (w == kGaugeWidth && hp < maxHp) w = kGaugeWidth - 1;
  uint32_t c = 0xFFFFFFFFu;
  if (hp < 1.0f) {
    c = 0xFFFF0000u;
  } else if (hp < maxHp * 0.25f) {
    c = 0xFFFF7F00u;
    // A living member keeps at least one pixel: 1 of 200 HP would be 0.4 and vanish.
    w = std::max(w, 1);
  } else if (hp >= maxHp) {
    c = 0xFFFFFF00u;
  }
  *width = w;
  *colour = c;
}

namespace {

// The item the member wears in the compared slot.
bool WearsCompared(const GameMain& main, const CKrQuiCharaStatus& panel) {
  // The members array has its own bound, so the index is tested here before it is used.
  if (panel.member < 0 || panel.member >= kPartyMemberCount) return false;
  const int16_t* worn = main.members[panel.member].equipIds;
  // Kinds 1 and 2 are the first two equipment entries; kind 4 is an accessory, whose index 0 or 1
  // picks entry 2 or 3. The same accessory worn in the other slot does not count as worn here.
  switch (panel.slotKind) {
    case 1: return worn[0] == panel.item;
    case 2: return worn[1] == panel.item;
    case 4: return panel.accessory >= 0 && panel.accessory < 2 && worn[2 + panel.accessory] == panel.item;
    default: return false;
  }
}

void CompareRow(CharaStatusLook::Row* row, int32_t kind, const char* totalFormat, int32_t total, int32_t change) {
  row->kind = kind;
  std::snprintf(row->total, sizeof row->total, totalFormat, total);
  // The minus sign comes with the number, so just the plus needs a format of its own. A change of
  // 0 reads "+0" in white.
  std::snprintf(row->change, sizeof row->change, change >= 0 ? "+%d" : "%d", change);
  row->changeColour = change > 0 ? 0xFFAFFFAFu : change < 0 ? 0xFFFF0000u : 0xFFFFFFFFu;
}

}  // namespace

// Decides what the panel shows without drawing anything. The order of the tests matters: plain
// first, then already worn, then not wearable, and the change rows for what is left.
void LookCharaStatus(GameMain& main, const CKrQuiCharaStatus& panel, CharaStatusLook* look) {
  *look = CharaStatusLook{};
  const int32_t m = panel.member;
  const int32_t* words = panel.compare;
  // Holds in each mode: an item that cannot be used or worn darkens the whole panel, while an item
  // of -1 does not.
  look->dimmed = panel.item >= 0 && words[0] == 0;
  std::snprintf(look->level, sizeof look->level, "LV%2d", Rounded(main.GetPartyMemberParam(m, 0)));
  // An item of -1 gets the plain look just while word 0 is 0. When a preview has set that word,
  // the code goes on to the worn test and the change rows.
  if (panel.slotKind == kUseKind || (panel.item < 0 && words[0] == 0)) {
    look->mode = CharaStatusLook::kPlain;
    // Parameter numbers used in this file: 0 level, 1 maximum HP, 2 HP, 19 strength, 20 defence,
    // 25 experience.
    std::snprintf(look->strength, sizeof look->strength, "%4d", Rounded(main.GetPartyMemberParam(m, 19)));
    std::snprintf(look->defence, sizeof look->defence, "%4d", Rounded(main.GetPartyMemberParam(m, 20)));
    const float hp = main.GetPartyMemberParam(m, 2);
    const float maxHp = main.GetPartyMemberParam(m, 1);
    StatusGauge(hp, maxHp, &look->gaugeWidth, &look->gaugeColour);
    // HP is cut, not rounded, unlike level and strength. A member with 0.6 HP therefore reads 0,
    // which agrees with the red gauge for anything below 1.
    std::snprintf(look->hp, sizeof look->hp, "%4d", static_cast<int32_t>(hp));
    std::snprintf(look->maxHp, sizeof look->maxHp, "/%4d", static_cast<int32_t>(maxHp));
    return;
  }
  // Comes before the word 0 test, so an item already in this slot gets the worn notice whatever
  // the preview said about it.
  if (WearsCompared(main, panel)) {
    look->mode = CharaStatusLook::kWorn;
    look->notice = kWornText;
    look->noticeColour = 0xFFFFFF7Fu;
    return;
  }
  if (words[0] == 0) {
    look->mode = CharaStatusLook::kNotWearable;
    look->notice = kNotWearableText;
    look->noticeColour = 0xFFFF3F3Fu;
    return;
  }
  look->mode = CharaStatusLook::kRows;
  // A row appears for a real change or when its request word is set; in the second case alone it
  // reads "+0".
  if (words[3] != 0 || words[1] != 0)
    CompareRow(&look->rows[look->rowCount++], CharaStatusLook::kStrengthRow, "%4d",
               Rounded(main.GetPartyMemberParam(m, 19)), words[3]);
  if (words[4] != 0 || words[2] != 0)
    CompareRow(&look->rows[look->rowCount++], CharaStatusLook::kDefenceRow, "%4d",
               Rounded(main.GetPartyMemberParam(m, 20)), words[4]);
  // The panel shows at most two rows, and HP gives way to the others. Strength +5 and HP +20 with
  // defence untouched gives a strength row and an HP row; with a defence row as well, HP is left
  // out.
  if (look->rowCount < 2 && words[5] != 0)
    CompareRow(&look->rows[look->rowCount++], CharaStatusLook::kHpRow, "HP %4d",
               Rounded(main.GetPartyMemberParam(m, 1)), words[5]);
}

void CKrQuiCharaStatus::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* main = WindowMain();
  CGame* game = GetWindowGame();
  if (alpha <= kHiddenAlpha || main == nullptr || game == nullptr || game->global == nullptr || tex == nullptr)
    return;
  CharaStatusLook look;
  LookCharaStatus(*main, *this, &look);
  uint32_t tint = colour;
  // Multiplied into a copy, so the window's own colour is unchanged when the item becomes usable.
  if (look.dimmed) MulColor(&tint, 0xFF3F3F3Fu);
  float left = params.x + screenX + params.scrollX;
  float top = params.y + screenY + params.scrollY;
  float a = alpha;
  // Position and alpha are local copies that the blend adjusts for this draw; the window's own
  // fields stay as they are.
  BlendMoveFrom(*this, &left, &top, &a);
  // Has to be a named object: it lasts until Draw returns and so covers every sprite and text
  // below, whereas an unnamed temporary would end on this line.
  const MenuUnitsScope units;
  // The text calls take alpha as a separate argument, so the colour goes in without its top byte.
  const uint32_t rgb = tint & 0xFFFFFFu;
  const int32_t* sheet = game->global->system_textures;
  // With no member chosen the first name strip is used, which keeps the texture row from going
  // negative.
  const auto m = static_cast<float>(std::max(member, 0));
  // Each member has a strip 32 texels high on a sheet of 512: member 3 takes the rows from 96 to
  // 128.
  tex->DrawSpriteSnapped(sheet[kTexFaceNames], left, top, left + 96.0f, top + 32.0f, 0.0f, m * 32.0f / 512.0f,
                         96.0f / 512.0f, (m + 1.0f) * 32.0f / 512.0f, 0.0f, a, 0.0f, tint);
  const int32_t attribute = GetMemberWeaponAttribute(member);
  // The icons for 24, 25 and 26 stand side by side from texel 32 on: 25 gives u = 64, the cut from
  // 64 to 96. Other attributes draw no icon.
  if (attribute >= 24 && attribute <= 26) {
    const float u = static_cast<float>((attribute - 24) * 32 + 32);
    tex->DrawSpriteSnapped(sheet[kTexMenuCommon], left + 100.0f, top, left + 132.0f, top + 32.0f,
                           u / kMenuCommonSide, 128.0f / kMenuCommonSide, (u + 32.0f) / kMenuCommonSide,
                           160.0f / kMenuCommonSide, 0.0f, a, 0.0f, tint);
  }
  // Status records are numbered from 1 and members from 0. Without a record the name is left out.
  if (const StatusRecord* record = game->FindStatusRecord(static_cast<uint32_t>(member + 1)))
    DrawShadowText(text, left + 136.0f, top + 4.0f, record->name, rgb, 0.0f, a, 1.5f, 1.0f, 0.0f);
  DrawShadowText(text, left + 300.0f, top + 4.0f, look.level, rgb, 0.0f, a, 1.5f, 1.0f, 0.0f);
  const float body = top + 44.0f;
  switch (look.mode) {
    case CharaStatusLook::kPlain: {
      tex->DrawSpriteSnapped(sheet[kTexMenuCommon], left, body, left + 16.0f, body + 32.0f,
                             496.0f / kMenuCommonSide, 0.0f, 512.0f / kMenuCommonSide, 32.0f / kMenuCommonSide, 0.0f,
                             a, 0.0f, tint);
      tex->DrawSpriteSnapped(sheet[kTexMenuCommon], left + 120.0f, body, left + 136.0f, body + 32.0f,
                             496.0f / kMenuCommonSide, 32.0f / kMenuCommonSide, 512.0f / kMenuCommonSide,
                             64.0f / kMenuCommonSide, 0.0f, a, 0.0f, tint);
      DrawShadowText(text, left + 20.0f, body + 4.0f, look.strength, rgb, 0.0f, a, 1.5f, 1.0f, 0.0f);
      DrawShadowText(text, left + 140.0f, body + 4.0f, look.defence, rgb, 0.0f, a, 1.5f, 1.0f, 0.0f);
      const float gy = body + 44.0f;
      tex->DrawSpriteSnapped(sheet[kTexMenuParts1], left, gy, left + 89.0f, gy + 12.0f, 0.0f, 0.0f,
                             89.0f / 512.0f, 12.0f / 512.0f, 0.0f, a, 0.0f, tint);
      uint32_t fill = look.gaugeColour;
      MulColor(&fill, tint);
      // The fill starts 2 pixels inside the frame, so the full 85 ends 2 pixels short of the
      // frame's right edge. A width of 0 draws nothing.
      if (look.gaugeWidth > 0)
        tex->FillRect(static_cast<int32_t>(left) + 2, static_cast<int32_t>(gy) + 2,
                      static_cast<int32_t>(left) + 2 + look.gaugeWidth, static_cast<int32_t>(gy) + 10, fill, 0.0f, a,
                      0.0f);
      DrawShadowText(text, left + 100.0f, gy - 4.0f, look.hp, rgb, 0.0f, a, 1.0f, 1.0f, 0.0f);
      DrawShadowText(text, left + 140.0f, gy - 4.0f, look.maxHp, rgb, 0.0f, a, 1.0f, 1.0f, 0.0f);
      break;
    }
    case CharaStatusLook::kWorn:
    case CharaStatusLook::kNotWearable: {
      uint32_t c = look.noticeColour;
      MulColor(&c, tint);
      // A missing text is drawn as an empty string, so the text renderer does not receive a null
      // pointer.
      const char* notice = GetText(look.notice);
      DrawShadowText(text, left, body + 4.0f, notice != nullptr ? notice : "", c & 0xFFFFFFu, 0.0f, a, 1.5f, 1.0f,
                     0.0f);
      break;
    }
    case CharaStatusLook::kRows:
      for (int32_t i = 0; i < look.rowCount; ++i) {
        const CharaStatusLook::Row& row = look.rows[i];
        const float y = body + 48.0f * static_cast<float>(i);
        DrawShadowText(text, left + 20.0f, y + 4.0f, row.total, rgb, 0.0f, a, 1.5f, 1.0f, 0.0f);
        uint32_t c = row.changeColour;
        MulColor(&c, tint);
        DrawShadowText(text, left + 140.0f, y + 4.0f, row.change, c & 0xFFFFFFu, 0.0f, a, 1.5f, 1.0f, 0.0f);
      }
      break;
  }
}

// ---- the portrait -------------------------------------------------------------------------

uint32_t PortraitTint(float hp, int32_t greyed) {
  // A result of 0 means no tint at all, and Draw then skips the multiplication.
  if (hp < 1.0f) return kTintFallen;
  return greyed != 0 ? kTintGreyed : 0u;
}

// The request is held for the window's whole life and used again for each new picture.
CKrQuiChara2DView::CKrQuiChara2DView() { readRequest = TakePictureRequest(); }

CKrQuiChara2DView::~CKrQuiChara2DView() {
  DropPictureRequest(&readRequest);
  ReleasePicture(pictureSlot);
  pictureSlot = -1;
}

void CKrQuiChara2DView::SetChara(int32_t newMember, int32_t newGreyed) {
  // Asking again for a member whose picture is loaded changes nothing, so repeated calls do not
  // drop the picture and start over.
  if (pictureSlot >= 0 && newMember == member) return;
  // The frame being drawn may still show the old picture.
  ReleasePicture(pictureSlot);
  // A slot of -1 is what makes the next Update look for a picture.
  pictureSlot = -1;
  texture = -1;
  // A read still under way for the previous member carries the old number, so TakePictureRead can
  // tell that its result is no longer wanted.
  generation = std::max(generation + 1, kFirstGeneration);
  member = newMember;
  greyed = newGreyed;
}

// Two ways to a picture. If the texture manager already knows the name, it is loaded at once and
// shown without a fade; otherwise a read is started and Update collects it in a later frame.
void CKrQuiChara2DView::LoadPicture() {
  CTexMgr* tex = PictureTextures();
  if (member < 0 || tex == nullptr) return;
  char name[24];  // room for any int
  char relative[40];
  // Member 3 gives the name "sys_ch03" and the file "system/sys_ch03.itp"; the name without folder
  // and ending is what the texture manager is searched for.
  std::snprintf(name, sizeof name, "sys_ch%02d", member);
  std::snprintf(relative, sizeof relative, "system/%s.itp", name);
  if (tex->FindByName(name) >= 0) {
    pictureSlot = tex->LoadFile(relative, 0, 0);
    texture = pictureSlot;
    SetupPictureSprite();
    fade = kFadeSteps;
    return;
  }
  generation = std::max(generation + 1, kFirstGeneration);
  // Nothing has arrived, so the portrait is fully transparent and will fade in from here.
  fade = 0.0f;
  // A user_value other than 0 means the request is in use. Starting a second read on it would mix
  // up two pictures, so this waits for a later update.
  if (readRequest == nullptr || readRequest->user_value != 0) return;
  StartPictureRead(readRequest, GetPathRing().MakeDataPath(relative), generation);
}

void CKrQuiChara2DView::SetupPictureSprite() {
  CTexMgr* tex = PictureTextures();
  if (tex == nullptr || pictureSlot < 0) return;
  pictureWidth = tex->GetWidth(pictureSlot);
  pictureHeight = tex->GetHeight(pictureSlot);
  // The portrait is 512 square on screen whatever the size of the picture; the texture rectangle
  // spans the whole picture in texels.
  params.width = kPortraitSide;
  params.height = kPortraitSide;
  params.texLeft = 0.0f;
  params.texTop = 0.0f;
  params.texRight = static_cast<float>(pictureWidth);
  params.texBottom = static_cast<float>(pictureHeight);
}

int32_t CKrQuiChara2DView::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                  float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // The base Update raises updateCount when it really runs. An unchanged count means a second call
  // in the same frame, which must not advance the fade or scale alpha again.
  const int32_t updatesBefore = updateCount;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (updateCount == updatesBefore) return r;  // already updated this frame
  if (pictureSlot < 0) {
    texture = -1;
    CTexMgr* tex = PictureTextures();
    if (member >= 0 && tex != nullptr && readRequest != nullptr) {
      // An idle request means that nothing is being read, so a picture is asked for. Otherwise the
      // read is polled, and a result below 0 keeps this branch active on the next update.
      if (readRequest->user_value == 0) {
        LoadPicture();
      } else {
        // A stale or failed read is dropped; the next update asks again.
        pictureSlot = TakePictureRead(readRequest, tex, generation);
        SetupPictureSprite();
      }
    }
  } else {
    // A picture taken from a read becomes the window's texture here, one update after it arrived,
    // and the fade starts to count from then.
    texture = pictureSlot;
    fade = std::min(fade + static_cast<float>(GetFrameStep()), kFadeSteps);
  }
  // Scales alpha in place, after the base Update. Applied twice in one frame, a half-done fade
  // would show at a quarter.
  alpha *= fade / kFadeSteps;
  return r;
}

void CKrQuiChara2DView::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* main = WindowMain();
  const uint32_t saved = colour;
  // Without a GameMain the HP is taken as 1, so the portrait is not shown as fallen.
  const uint32_t tint = PortraitTint(main != nullptr ? main->GetPartyMemberParam(member, 2) : 1.0f, greyed);
  if (tint != 0) MulColor(&colour, tint);
  DrawImage(graphics, tex);
  // Put back, because a tint left in the colour would be multiplied in again on every frame and
  // darken the portrait further and further.
  colour = saved;
}

// ---- the large status window ---------------------------------------------------------------

void LookLargeStatus(GameMain& main, int32_t m, LargeStatusLook* look) {
  *look = LargeStatusLook{};
  // A member out of range leaves the cleared look: empty texts, no bars and no ailments.
  if (m < 0 || m >= kPartyMemberCount) return;
  if (main.game != nullptr) {
    if (const StatusRecord* record = main.game->FindStatusRecord(static_cast<uint32_t>(m + 1)))
      std::snprintf(look->name, sizeof look->name, "%s", record->name);
  }
  const int32_t level = Rounded(main.GetPartyMemberParam(m, 0));
  std::snprintf(look->level, sizeof look->level, "Lv %2d", level);
  const float hp = main.GetPartyMemberParam(m, 2);
  const float maxHp = main.GetPartyMemberParam(m, 1);
  look->hpBar = BarWidth(hp, maxHp, LargeStatusLook::kBarWidth);
  // Any member with at least 1 HP shows at least one pixel, so an empty bar means fallen.
  if (look->hpBar < 1 && hp >= 1.0f && maxHp > 0.0f) look->hpBar = 1;
  std::snprintf(look->hp, sizeof look->hp, "%d/%d", static_cast<int32_t>(hp), static_cast<int32_t>(maxHp));
  if (level < kLastLevel) {
    const float expMin = main.statusRanges[m][6];
    const float expMax = main.statusRanges[m][7];
    // The curve gives total experience, while the window shows progress within the level. If the
    // curve were 300 for level 3 and 500 for level 4, a member at level 4 with 420 would read
    // 120/200 and fill 60 percent of the bar. Below level 2 there is no earlier total, so counting
    // starts at 0.
    const int32_t previous = level < 2 ? 0 : CalcLevelCurve(level - 1, expMin, expMax);
    const int32_t span = CalcLevelCurve(level, expMin, expMax) - previous;
    const auto gained = static_cast<int32_t>(std::floor(main.GetPartyMemberParam(m, 25) - static_cast<float>(previous)));
    look->expBar = BarWidth(static_cast<float>(gained), static_cast<float>(span), LargeStatusLook::kBarWidth);
    std::snprintf(look->exp, sizeof look->exp, "%d/%d", gained, span);
  } else {
    std::snprintf(look->exp, sizeof look->exp, "--------");
  }
  const MemberBlock& block = main.members[m];
  const bool second = block.equipIds[2] == kSecondExtraItem || block.equipIds[3] == kSecondExtraItem;
  // An empty or unknown shortcut finds no skill, and the name then stays blank.
  if (const SkillRecord* skill = main.FindSkill(block.shortcuts[second ? kExtraSkillSecond : kExtraSkillEntry]))
    std::snprintf(look->extraSkill, sizeof look->extraSkill, "%s", skill->name);
  look->weaponAttribute = GetMemberWeaponAttribute(m);
  float ailments[kAilmentBytes / 4];
  // Copied as bytes into a float array, which needs neither matching types nor alignment in the
  // member block. The first 12 values are then looked at, and the index of each one above 0 serves
  // as its icon number.
  std::memcpy(ailments, block.ailments, sizeof ailments);
  for (int32_t i = 0; i < kAilmentIcons; ++i)
    if (ailments[i] > 0.0f) look->ailmentIcons[look->ailmentCount++] = i;
}

void CKrQuiLargeCharaStatusWnd::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // Read before the base Draw, so the test below sees the flag as it was on entry, whatever the
  // base does to it.
  const bool pending = drawPending != 0;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* main = WindowMain();
  CGame* game = GetWindowGame();
  if (!pending || alpha <= kHiddenAlpha || member >= kMembers || member < 0 || main == nullptr || game == nullptr ||
      game->global == nullptr || tex == nullptr)
    return;
  LargeStatusLook look;
  LookLargeStatus(*main, member, &look);
  const HiResScope hiRes(game->global);
  float left = params.x + screenX + params.scrollX;
  float top = params.y + screenY + params.scrollY;
  // Moves the position alone; unlike the blend in the status panel, it is not given the alpha.
  BlendMoveFromLinear(*this, &left, &top);
  const uint32_t rgb = colour & 0xFFFFFFu;
  const int32_t* sheet = game->global->system_textures;
  if (look.weaponAttribute >= 24) {
    const float u = static_cast<float>((look.weaponAttribute - 24) * 32 + 32);
    tex->DrawSpriteSnapped(sheet[kTexMenuCommon], left + 8.0f, top + 40.0f, left + 40.0f, top + 72.0f,
                           u / kMenuCommonSide, 128.0f / kMenuCommonSide, (u + 32.0f) / kMenuCommonSide,
                           160.0f / kMenuCommonSide, 0.0f, alpha, 0.0f, colour);
  }
  // Four icons to a row, 32 pixels apart: the sixth icon, i = 5, lands in the second column of the
  // second row, at left + 192 and top + 40.
  for (int32_t i = 0; i < look.ailmentCount; ++i)
    DrawSheetIcon(*main, look.ailmentIcons[i], static_cast<int32_t>(left) + 160 + 32 * (i % 4),
                  static_cast<int32_t>(top) + 8 + 32 * (i / 4), alpha, 2.0f, colour, 0);
  const auto x = static_cast<int32_t>(left);
  const auto y = static_cast<int32_t>(top);
  if (look.hpBar > 0) tex->FillRect(x + 56, y + 100, x + 56 + look.hpBar, y + 106, 0xFF13C193u, 0.0f, alpha, 0.0f);
  if (look.expBar > 0) tex->FillRect(x + 56, y + 132, x + 56 + look.expBar, y + 138, 0xFFC19313u, 0.0f, alpha, 0.0f);
  DrawShadowText(text, left + 8.0f, top + 4.0f, look.name, rgb, 0.0f, alpha, 1.5f, 1.0f, 0.0f);
  DrawShadowText(text, left + 48.0f, top + 44.0f, look.level, rgb, 0.0f, alpha, 1.5f, 1.0f, 0.0f);
  DrawShadowText(text, left + 8.0f, top + 84.0f, "HP", rgb, 0.0f, alpha, 1.0f, 1.0f, 0.0f);
  DrawShadowText(text, left + 8.0f, top + 116.0f, "EXP", rgb, 0.0f, alpha, 1.0f, 1.0f, 0.0f);
  DrawShadowText(text, left + 8.0f, top + 148.0f, "EXTRA SKILL", rgb, 0.0f, alpha, 1.0f, 1.0f, 0.0f);
  // Right-aligned at 7 pixels a character.
  const float right = left + 150.0f;
  // "120/200" has 7 characters, takes 49 pixels and starts at left + 101.
  DrawShadowText(text, right - 7.0f * static_cast<float>(std::strlen(look.hp)), top + 84.0f, look.hp, rgb, 0.0f,
                 alpha, 1.0f, 1.0f, 0.0f);
  DrawShadowText(text, right - 7.0f * static_cast<float>(std::strlen(look.exp)), top + 116.0f, look.exp, rgb, 0.0f,
                 alpha, 1.0f, 1.0f, 0.0f);
  DrawShadowText(text, left + 8.0f, top + 168.0f, look.extraSkill, rgb, 0.0f, alpha, 1.5f, 1.0f, 0.0f);
}

// ---- the 3D preview ------------------------------------------------------------------------

namespace {

// The member's model posed where and when the field shows it, seen by the
// game camera: ready to be drawn by the field or the preview.
void PoseForField(CGame* game, CCharMgr* character) {
  if (character == nullptr || character->motion.model == nullptr) return;
  GameMain* main = game != nullptr ? game->gameMain : nullptr;
  // Uses the world matrix, camera and animation time kept for the field, not those of the preview.
  // Without a GameMain the view is passed as null.
  UpdateModel(character->motion.model, &character->motion.worldCopy,
              main != nullptr ? &main->camera.blocks[1] : nullptr, nullptr, character->layers[0].animTime, nullptr, 0);
}

}  // namespace

// Turns a running time into a frame of the looping wait motion. With frames 100 to 160 the length
// is 60, and a time of 75 wraps to 15 and gives frame 115. A missing motion gives frame 0.
float EquipWaitFrame(ObjectSetTable& sets, int32_t kind, float time) {
  const int32_t index = sets.FindMotionSet(kind, "MOT_EQWAIT");
  int32_t first = 0;
  int32_t last = 0;
  if (index < 0 || sets.GetMotionSetFrames(kind, index, &first, &last) == 0) return 0.0f;
  // At least 1, because fmod by a length of 0 would give NaN as the frame.
  const auto length = static_cast<float>(std::max(last - first, 1));
  const float wrapped = std::fmod(std::max(time, 0.0f), length);
  return static_cast<float>(first) + wrapped;
}

CKrQuiCharaPreview::CKrQuiCharaPreview() {
  CGame* game = GetWindowGame();
  // The light vector belongs to the shared GameMain, so creating a preview window sets it for
  // whatever else reads it.
  if (game != nullptr && game->gameMain != nullptr)
    game->gameMain->ModelLightVector = Vec4{0.0f, 0.5f, 0.0f, 0.0f};
}

void CKrQuiCharaPreview::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // Taken before the base Draw for the same reason as in the large status window.
  const bool pending = drawPending != 0;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  CGame* game = GetWindowGame();
  CCharMgr* character = MemberCharacter(game, member);
  if (!pending || alpha <= kHiddenAlpha || member < 0 || character == nullptr) return;
  CharMotion& motion = character->motion;
  ModelNode* model = motion.model;
  if (model == nullptr) return;
  // The model and its two layer nodes are separate trees, and either layer may be absent.
  for (ModelNode* part : {model, motion.layerNode[0], motion.layerNode[1]})
    if (part != nullptr) ClearModelAttrFlags(part, kPreviewClearedAttr);
  float frame = 0.0f;
  if (character->objectSetTable != nullptr && motion.objectSetIndex >= 0)
    frame = EquipWaitFrame(*character->objectSetTable, motion.objectSetIndex, motionTime);
  // The layers belong to the live character, so their frames are borrowed for the preview and
  // written back at the end.
  const float savedFrames[2] = {character->layers[0].motionFrame, character->layers[1].motionFrame};
  character->layers[0].motionFrame = character->layers[1].motionFrame = frame;

  Mat44 world;
  // Zoom and yaw act on the model, while pitch tilts the eye around it; a change of yaw therefore
  // does not alter the direction of the tilt.
  MatScaling(world, zoom, zoom, zoom);
  Mat44 turn;
  MatRotationZ(turn, yaw);
  world.Mul(world, turn);
  Mat44 tilt;
  MatRotationX(tilt, pitch);
  Vec4 eye;
  // The eye's third coordinate follows the zoom, so that the view shifts as the model grows:
  // before the tilt a zoom of 1 gives -11 and a zoom of 0.5 gives -3.5.
  Vec3Transform(eye, Vec4{0.0f, -kPreviewEyeBack, -(zoom * 15.0f - 4.0f), 1.0f}, tilt);
  Mat44 view;
  MatLookAt(view, eye, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f);
  Mat44 projection;
  MakePerspective(&projection, kPreviewFieldOfView, kPreviewAspect, 1.0f, 300.0f);

  UpdateModel(model, &world, &view, nullptr, frame, nullptr, 0);
  if (reload != 0) {
    // A freshly shown model starts its swing joints at rest.
    ResetModelIkState(model);
    // Ten updates in the same pose let the swing joints settle before the first visible frame.
    // Clearing the flag afterwards limits this to one draw after each request.
    for (int32_t i = 0; i < 10; ++i) UpdateModel(model, &world, &view, nullptr, frame, nullptr, 0);
    reload = 0;
  }
  if (graphics != nullptr) {
    // The depth left by what was drawn earlier would hide parts of the model, so it is cleared and
    // depth testing is switched on for the model's own surfaces.
    graphics->SetRenderState(kRsClearDepth, 0xFFFF, 0);
    for (int32_t state : {kRsDepthCompare, kRsDepthTest, kRsDepthWrite}) graphics->SetRenderState(state, 1, 0);
  }
  // The window's alpha goes in as the model's colour, so the model fades together with its window.
  const Vec4 white{1.0f, 1.0f, 1.0f, alpha};
  const int32_t mode = SetGameDrawMode(game, kPreviewDrawMode);
  DrawModel(model, nullptr, &view, &projection, nullptr, 0xFFFFFFFFu, &white, nullptr, -1, -1, nullptr);
  // The draw lists have to be flushed here, while the preview's matrices and draw mode still apply
  // and before the model is posed for the field again.
  for (int32_t list = 0; list <= 3; ++list) FlushModelDrawList(nullptr, &view, &projection, nullptr, list);
  SetGameDrawMode(game, mode);
  // Blending and the depth states go back to 0 for the flat drawing that follows.
  if (graphics != nullptr)
    for (int32_t state : {kRsBlend, kRsDepthCompare, kRsDepthTest, kRsDepthWrite}) graphics->SetRenderState(state, 0, 0);

  // Every path that reaches the borrowed frames also gets here, because the early returns all come
  // before they are saved.
  character->layers[0].motionFrame = savedFrames[0];
  character->layers[1].motionFrame = savedFrames[1];
  // Posed again for the field's camera, so the field view stays as it was.
  PoseForField(game, character);
}

// Maps the blink state to a face number: a blink runs through states 0, 1, 2, 3, 0 and so shows
// faces 5, 6, 8, 6, 5.
int32_t CKrQuiCharaPreview::EyeFace() const {
  if (eyeState == 1 || eyeState == 3) return 6;
  return eyeState == 2 ? 8 : 5;
}

void CKrQuiCharaPreview::SetPreviewFace() {
  // Works on the member stored in the window, so callers decide by the moment of the call whose
  // face is set.
  CCharMgr* character = MemberCharacter(GetWindowGame(), member);
  if (character == nullptr || character->objectSetTable == nullptr) return;
  ObjectSetTable& sets = *character->objectSetTable;
  const int32_t kind = character->motion.objectSetIndex;
  // The face parts are named by their node and material alike.
  character->SetFace(sets.GetFaceTexture(kind, EyeFace()), "eye", "eye", 0);
  character->SetFace(sets.GetFaceTexture(kind, kMouthFace), "mouth", "mouth", 0);
}

void CKrQuiCharaPreview::SetPreviewMember(int32_t m, int32_t force) {
  const bool changed = m != member;
  // Runs while member still holds the previous one, so the reset face goes to the character being
  // left. That is the live field model, which would otherwise keep a half-finished blink.
  if ((member >= 0 && changed) || force != 0) {
    eyeState = 0;
    eyeTimer = 0.0f;
    blinkCounter = 0.0f;
    SetPreviewFace();
    reload = 1;
  }
  member = m;
  CGame* game = GetWindowGame();
  // Done on every call, even for the same member. With no member the character is null and nothing
  // happens.
  PoseForField(game, MemberCharacter(game, m));
  // Now member is the new one: its blink, face and wait motion start from the beginning. A call
  // with -1 stops before this, after the old face was reset.
  if (changed && m >= 0 && m < kMembers) {
    eyeState = 0;
    eyeTimer = 0.0f;
    blinkCounter = 0.0f;
    motionTime = 0.0f;
    SetPreviewFace();
  }
}

void CKrQuiCharaPreview::StepBlink() {
  eyeTimer += static_cast<float>(GetFrameStep());
  const int32_t before = eyeState;
  switch (eyeState) {
    case 0:
      if (eyeTimer > 20.0f) {
        // A chance to blink comes each time the timer passes 20. The fifth chance in a row always
        // blinks; with a frame step of 1 that is 105 updates at the latest.
        eyeTimer = 0.0f;
        blinkCounter += 1.0f;
        CGame* game = GetWindowGame();
        const auto second = static_cast<int32_t>(game != nullptr ? game->time.tick_count / 30 : 0);
        // Earlier chances need a 33 percent draw, a second not divisible by 4, and a second other
        // than that of the last blink, which keeps random blinks from bunching up or falling into
        // a rhythm.
        if (blinkCounter > 4.0f || (crt::rand() % 1000 < 330 && second % 4 != 0 && second != lastBlinkMarker)) {
          eyeState = 1;
          blinkCounter = 0.0f;
          lastBlinkMarker = second;
        }
      }
      break;
    case 1:
    case 3:
      // With a frame step of 1, states 1 and 3 last two updates each and state 2 lasts three, so a
      // whole blink takes seven.
      if (eyeTimer > 1.0f) {
        eyeTimer = 0.0f;
        eyeState = eyeState == 1 ? 2 : 0;
      }
      break;
    default:
      if (eyeTimer > 2.0f) {
        eyeTimer = 0.0f;
        eyeState = 3;
      }
      break;
  }
  // The face textures are set on a change of state alone, not on every update.
  if (eyeState != before) SetPreviewFace();
}

void CKrQuiCharaPreview::StepView() {
  CGame* game = GetWindowGame();
  if (game == nullptr || game->global == nullptr) return;
  const auto step = static_cast<float>(GetFrameStep());
  TouchGesture& gesture = game->global->gesture;
  if (gesture.pointerMode == 0) {
    // Drops what is left of a swipe, so the model does not go on gliding when touch is used again
    // later.
    dragVelocityX = dragVelocityY = 0.0f;
    if (IsVisible() == 0) return;
    // While this action is held the directions turn the model; otherwise the zoom actions work.
    // The two do not mix in one update.
    if (IsActionHeld("Information2", 0)) {
      float pitchSpeed = GetLeftStickY(0) * 0.1f;
      float yawSpeed = GetLeftStickX(0) * -0.1f;
      // The direction actions step in when the stick is practically at rest on that axis; they
      // turn at 0.1 per frame step, the same as a fully pushed stick.
      if (std::fabs(yawSpeed) < 0.01f)
        yawSpeed = (IsActionHeld("Left", 0) ? 0.1f : 0.0f) - (IsActionHeld("Right", 0) ? 0.1f : 0.0f);
      if (std::fabs(pitchSpeed) < 0.01f)
        pitchSpeed = (IsActionHeld("Down", 0) ? 0.1f : 0.0f) - (IsActionHeld("Up", 0) ? 0.1f : 0.0f);
      pitch += pitchSpeed * step;
      yaw += yawSpeed * step;
    } else {
      const float value = (IsActionHeld("ZoomIn", 0) ? 0.15f : 0.0f) - (IsActionHeld("ZoomOut", 0) ? 0.15f : 0.0f);
      // One frame step of held zoom changes the value by 0.15 * 0.3 = 0.045. Update limits the
      // result afterwards.
      zoom += value * 0.3f * step;
    }
    return;
  }
  // The touch rectangle in touch units, as the window's region.
  const float x0 = (params.x + screenX + params.hitLeft) * 0.5f;
  // Window coordinates are halved to get touch units: an edge at 400 is tested as 200. The low
  // edges belong to the rectangle and the high edges do not.
  const float y0 = (params.y + screenY + params.hitTop) * 0.5f;
  const float x1 = (params.x + screenX + params.hitRight) * 0.5f;
  const float y1 = (params.y + screenY + params.hitBottom) * 0.5f;
  const auto inside = [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  float px = 0.0f;
  float py = 0.0f;
  // A pinch comes before a drag, so two fingers zoom without turning the model. A ratio of 1.2
  // adds 0.02 to the zoom on each update.
  if (gesture.GetPinchState() != 0) {
    gesture.GetPinchCenter(&px, &py);
    if (inside(px, py)) zoom += (gesture.GetPinchRatio() - 1.0f) * 0.1f;
  } else if (gesture.GetDragState() != 0) {
    gesture.GetDragStartPos(&px, &py);
    // The place where the drag began decides, so a finger that started on the model may leave the
    // rectangle and still turn it.
    if (inside(px, py)) {
      float dx = 0.0f;
      float dy = 0.0f;
      gesture.GetDragDelta(&dx, &dy);
      // Mostly the new movement with a little of the old, to smooth jitter. From rest, a movement
      // of 10 gives 9, the decay below makes it 8.1, and yaw changes by -0.081.
      dragVelocityX = dragVelocityX * 0.1f + dx * 0.9f;
      dragVelocityY = dragVelocityY * 0.1f + dy * 0.9f;
    }
  }
  // Also runs without a finger down, so the model glides on after release and loses a tenth of its
  // speed per update, until the cut-off at 0.001 stops it.
  dragVelocityX *= 0.9f;
  dragVelocityY *= 0.9f;
  if (std::fabs(dragVelocityX) < 0.001f) dragVelocityX = 0.0f;
  if (std::fabs(dragVelocityY) < 0.001f) dragVelocityY = 0.0f;
  pitch += dragVelocityY * 0.01f;
  yaw -= dragVelocityX * 0.01f;
}

int32_t CKrQuiCharaPreview::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t updatesBefore = updateCount;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Without this a second call in the same frame would run the blink, the motion and the turning
  // twice as fast.
  if (updateCount == updatesBefore) return r;  // already updated this frame
  StepBlink();
  motionTime += static_cast<float>(GetFrameStep());
  StepView();
  // Limited after StepView, which adds to these values freely. Yaw has no limit, so the model can
  // be turned all the way round.
  zoom = std::clamp(zoom, kZoomMin, kZoomMax);
  pitch = std::clamp(pitch, kPitchMin, kPitchMax);
  return r;
}

void RegisterCharaStatusClasses() {
  // The number is the key under which the factory knows a class, so it has to stay in step with
  // whoever asks for that class.
  RegisterMenuClass(10, &MakeMenuClass<CKrQuiChara2DView>);
  RegisterMenuClass(12, &MakeMenuClass<CKrQuiLargeCharaStatusWnd>);
  RegisterMenuClass(14, &MakeMenuClass<CKrQuiCharaPreview>);
  RegisterMenuClass(16, &MakeMenuClass<CKrQuiCharaStatus>);
}
