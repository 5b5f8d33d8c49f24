/*
 * Queues, ages and draws the HUD's notices. The posting functions turn down repeats and fill
 * cleared records in NoticePool; PopupQueueUpdate then moves their timers, slide phases and
 * alphas, and PopupDraw reads them without changing a record. Both share showLevel, a fade for the
 * panels that climbs while the HUD is clear and sinks while something covers it; the text lines do
 * not use it. A notice that runs out during the update is only handed to the deferred queue, so
 * the pool's indexes hold still while it is walked.
 */
#include "effect/notice_popup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/sys/str_format.h"
#include "core/table/char_table.h"
#include "core/table/text_db.h"
#include "effect/effect_pools.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/frame_panel.h"
#include "render/pop_letters.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "shell/atode_revoke.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

// A notice as young as this is taken for the same event posted again.
constexpr float kRepeatTicks = 2.0f;
// Line envelopes and slide phases are divided by this too, so kLineFadeIn and kPhaseShown must
// stay at the same 7 for a line's alpha to run from 0 to 1.
constexpr float kShowLevelFull = 7.0f;
// The game object's state bits that hold the panels back.
constexpr uint32_t kNoticePauseBits = 0x601;
// The scene's hold bit of the quit menu, which covers the panels too.
constexpr uint32_t kNoticeHoldBit = 0x8;

// Text lines: their envelope over the timer and the slide phases.
constexpr float kLineFadeIn = 7.0f;
constexpr float kLineFull = 10.0f;
// Less kLineFull this equals kLineFadeIn, so the fade starts from the plateau's height without a
// jump. Slide phases are mirrored about this number as well: 17 - 16 = 1.
constexpr float kLineLife = 17.0f;
constexpr float kLineTurn = 60.0f;
constexpr int32_t kPhaseShown = 7;
constexpr int32_t kPhaseLast = 16;

// Also the end of text panels. CentrePanelShape stops showing at the same tick at which the update
// queues the removal, so nothing is drawn while the notice waits to leave.
constexpr float kLevelUpEnd = 78.0f;
constexpr float kSkillEnd = 90.0f;

constexpr int32_t kTextSize = 12;
constexpr int32_t kTextLevelUp = 227;
constexpr int32_t kTextSkillFirst = 228;  // 228..230 first labels, 231..233 second

float showLevel = 0.0f;
float rowLevel[2] = {};

NoticePopup* At(uint32_t i) { return static_cast<NoticePopup*>(NoticePool.items[i]); }

// Notices live only while the pool exists; with none the queue refuses.
NoticePopup* NewNotice() {
  if (NoticePool.items == nullptr || NoticePool.count >= static_cast<uint32_t>(kNoticeQueueLimit)) return nullptr;
  auto* n = static_cast<NoticePopup*>(NoticePool.Add(sizeof(NoticePopup), "CPSprite"));
  if (n != nullptr) *n = NoticePopup{};
  return n;
}

// The text as the record keeps it: at most 127 bytes.
size_t KeptLength(const char* text) { return strnlen(text, kNoticeTextBytes - 1); }

bool SameText(const NoticePopup& n, const char* text, size_t length) {
  return std::strlen(n.text) == length && std::memcmp(n.text, text, length) == 0;
}

void QueueRemoval(NoticePopup* n) {
  if (CGLOBAL* global = GetGlobalObject())
    global->AtodePush(kAtodeNotice, reinterpret_cast<uintptr_t>(n), kAtodeFrame);
}

bool ShowsPanels() {
  CGame* game = GetGame();
  if (game == nullptr || game->gameMain == nullptr) return false;
  const GameMain& scene = *game->gameMain;
  return scene.windowStackCount == 0 && (scene.holdBits & kNoticeHoldBit) == 0 &&
         (game->EventStateBits & kNoticePauseBits) == 0;
}

// A line that starts (again): waiting lines slide in, sliding-out ones turn
// back from where they are.
void StartLine(NoticePopup& n) {
  // Phase 11 becomes 6 and 16 becomes 1, the phases with the same alpha factor on the other slide;
  // 8 to 10 go straight back to 7. Phases 1 to 7 are left as they are.
  if (n.phase == 0)
    n.phase = 1;
  else if (n.phase > 10)
    n.phase = kLineLife - n.phase;
  else if (n.phase >= 8)
    n.phase = kPhaseShown;
}

}  // namespace

int32_t PopupQueueAdd(uint32_t kind, int32_t member, int32_t value, int32_t flag) {
  if (NoticePool.items == nullptr || NoticePool.count >= static_cast<uint32_t>(kNoticeQueueLimit)) return 0;
  for (uint32_t i = 0; i < NoticePool.count; ++i) {
    const NoticePopup& n = *At(i);
    // The timer of a panel waiting behind another of its kind stands at 0, so an identical post is
    // refused for as long as it waits, not just for two ticks.
    if (n.timer < kRepeatTicks && n.kind == kind && n.member == member && n.value == value && n.flag == flag)
      return 0;
  }
  NoticePopup* n = NewNotice();
  if (n == nullptr) return 0;
  n->kind = kind;
  n->member = member;
  n->value = value;
  n->flag = flag;
  return 1;
}

int32_t PopupQueueAddText(int32_t kind, const char* text) {
  if (text == nullptr || kind < 0) return 0;
  if (NoticePool.items == nullptr || NoticePool.count >= static_cast<uint32_t>(kNoticeQueueLimit)) return 0;
  const size_t length = KeptLength(text);
  for (uint32_t i = 0; i < NoticePool.count; ++i) {
    NoticePopup& n = *At(i);
    // For a line on its plateau the timer goes back to 7, so posting every tick keeps it from
    // reaching the fade at 10. A line fading at 12 gets 17 - 12 = 5, where the envelope is 5 as
    // before, and rises again from there. Panel texts are left as they are.
    if (n.kind != static_cast<uint32_t>(kind) || !SameText(n, text, length)) continue;
    // Posted again: a line keeps its full alpha, a fading one comes back.
    if (kind == kNoticeLineTop || kind == kNoticeLineLow)
      n.timer = n.timer <= kLineFull ? std::min(n.timer, kLineFadeIn) : kLineLife - n.timer;
    return 0;
  }
  NoticePopup* n = NewNotice();
  if (n == nullptr) return 0;
  n->kind = static_cast<uint32_t>(kind);
  std::memcpy(n->text, text, length);
  n->text[length] = '\0';
  return 1;
}

void PopupQueueUpdate() {
  const auto d = static_cast<float>(GetFrameStep());
  if (ShowsPanels()) {
    if (showLevel < kShowLevelFull) showLevel = std::min(showLevel + d, kShowLevelFull);
  } else if (showLevel > 0.0f) {
    showLevel = std::max(showLevel - d, 0.0f);
  }
  rowLevel[0] = rowLevel[1] = 0.0f;
  // Set by a line whose turn ends and taken by the first later line that is not fading; it does
  // not outlast this update.
  bool advance = false;
  bool panelSeen[3] = {};
  NoticePopup* first[2] = {};
  int32_t active[2] = {};

  for (uint32_t i = 0; i < NoticePool.count; ++i) {
    NoticePopup& n = *At(i);
    if (n.kind <= kNoticeTextPanel) {
      // One panel of each kind at a time; the others wait their turn.
      if (panelSeen[n.kind]) continue;
      panelSeen[n.kind] = true;
      // The panel has already claimed its kind, and at level 0 its timer stands still, so a
      // covered panel keeps the rest of its time for when the HUD is clear.
      if (showLevel == 0.0f) continue;
      n.timer += d;
      n.hold += d;
      if (n.timer >= (n.kind == kNoticeSkill ? kSkillEnd : kLevelUpEnd)) QueueRemoval(&n);
      continue;
    }
    if (n.kind != kNoticeLineTop && n.kind != kNoticeLineLow) continue;
    const int32_t row = static_cast<int32_t>(n.kind - kNoticeLineTop);
    n.hold += d;
    n.timer += d;
    if (n.timer >= kLineLife) {
      n.alpha = 0.0f;
      QueueRemoval(&n);
      continue;
    }
    if (first[row] == nullptr) first[row] = &n;
    bool counts = false;
    if (n.phase == 0) {
      n.hold = 0.0f;
    } else if (n.phase < kPhaseShown) {
      ++n.phase;
      counts = true;
    } else if (n.phase == kPhaseShown) {
      counts = true;
    } else {
      // Past the last phase the line returns to waiting, so the lines of a row take turns for as
      // long as they are posted.
      n.phase = n.phase >= kPhaseLast ? 0 : n.phase + 1;
      n.hold = 0.0f;
    }
    if (advance && n.timer < kLineFull) {
      StartLine(n);
      n.hold = 0.0f;
      counts = true;
      advance = false;
    }
    if (n.hold < 0.0f || n.hold >= kLineTurn) {
      // This line's turn is over: it slides out and the next one in.
      counts = false;
      n.hold = 0.0f;
      advance = true;
      ++n.phase;
    }
    if (counts) ++active[row];
    const float envelope = n.timer < kLineFadeIn ? n.timer : (n.timer < kLineFull ? kLineFadeIn : kLineLife - n.timer);
    // Keeping the row's maximum makes a new line appear at the strength of one before it instead
    // of fading in again.
    rowLevel[row] = std::max(rowLevel[row], envelope);
    n.alpha = rowLevel[row] / kShowLevelFull;
    // Phase 3 gives 3/7 on the way in and phase 14 gives (17 - 14)/7 = 3/7 on the way out.
    if (n.phase >= 1 && n.phase <= 6)
      n.alpha *= static_cast<float>(n.phase) / kShowLevelFull;
    else if (n.phase >= 10 && n.phase <= kPhaseLast)
      n.alpha *= static_cast<float>(kLineLife - n.phase) / kShowLevelFull;
  }
  // Starts the row's first line when none is sliding in or shown. For a lone line this means no
  // movement: its turn ends, phase 7 becomes 8, and StartLine sets it back to 7 in the same
  // update.
  for (int32_t row = 0; row < 2; ++row)
    if (active[row] == 0 && first[row] != nullptr) StartLine(*first[row]);
}

// Goes from the last record down so that a removal cannot disturb the indexes still to come. The
// revoke keeps a queued removal from later reaching a record that is gone.
void PopupQueueFreeAll() {
  for (uint32_t i = NoticePool.count; i-- > 0;) {
    NoticePopup* n = At(i);
    AtodeRevoke(static_cast<int32_t>(kAtodeNotice), reinterpret_cast<uintptr_t>(n));
    NoticePool.Remove(n);
  }
}

int32_t GetNoticeCount() { return static_cast<int32_t>(NoticePool.count); }

const NoticePopup* GetNotice(int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < NoticePool.count ? At(static_cast<uint32_t>(index)) : nullptr;
}

float GetNoticeShowLevel() { return showLevel; }
void SetNoticeShowLevel(float level) { showLevel = level; }

// ---- drawing -------------------------------------------------------------------

namespace {

struct NoticeDraw {
  CGLOBAL& global;
  CGame& game;
  GameMain& scene;
  CTexMgr_Y& tex;
  TextRenderer& text;
};

// A p(x) = x^0.75 ease.
float Ease(float x) { return std::pow(std::max(x, 0.0f), 0.75f); }

// Points into the member's record without copying. A name with no terminator inside the record
// counts as empty, so the formatting that follows cannot read past it.
const char* MemberName(const CGame& game, int32_t member) {
  if (member < 0 || member >= kPcCount) return "";
  const auto* name = reinterpret_cast<const char*>(game.partyChars.entries[member].params);
  return strnlen(name, kPcParamBytes) < kPcParamBytes ? name : "";
}

void DrawFace(NoticeDraw& dr, int32_t member, int32_t x, int32_t y, float alpha, uint32_t add) {
  const int32_t slot = dr.game.gameTextures[kGameTexMinFace];
  if (slot < 0) return;
  const int32_t tw = dr.tex.GetWidth(slot), th = dr.tex.GetHeight(slot);
  if (tw <= 0 || th <= 0) return;
  float cx = 0.0f, cy = 0.0f;
  GetIconGridPos5(member, &cx, &cy);
  const float u0 = cx / static_cast<float>(tw), v0 = cy / static_cast<float>(th);
  dr.tex.DrawSpriteExI(slot, x, y, x + 12, y + 16, u0, v0, u0 + 47.0f / static_cast<float>(tw),
                       v0 + 62.0f / static_cast<float>(th), 0.0f, alpha, 0.0f, 0xFFFFFFFFu, add);
}

void DrawFrame(NoticeDraw& dr, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               float alpha) {
  const int32_t slot = dr.game.gameTextures[kWindowFrameSheet];
  // Corners of 16 pixels, shrunk evenly when the panel is smaller than two.
  const float cx = std::min(16.0f, (x1 - x0) * 0.5f), cy = std::min(16.0f, (y1 - y0) * 0.5f);
  FrameRecord frame{};
  SetFrameRect9(&frame, x0, x0 + cx, x1 - cx, x1, y0, y0 + cy, y1 - cy, y1, u0, v0, u1, v1);
  DrawFramePanel(dr.tex, slot, frame, alpha, 0xFFFFFFFFu);
}

}  // namespace

// Each stretch takes over where the one before ended: the height is 4 at tick 4, full from 10 to
// 65 and 4 again at 75. Halfway through the first stretch, at tick 2, the ease already gives
// 0.5^0.75, about 0.59 of the width.
NoticePanelShape CentrePanelShape(float t, float fullW, float fullH) {
  NoticePanelShape shape{true, fullW, fullH, 1.0f, 1.0f, 0.0f};
  if (t < 4.0f) {
    shape.width = Ease(t) * fullW / Ease(4.0f);
    shape.height = 4.0f;
    shape.frameAlpha = t / 4.0f;
    shape.textAlpha = 0.0f;
  } else if (t < 10.0f) {
    shape.height = Ease(t - 4.0f) * (fullH - 4.0f) / Ease(6.0f) + 4.0f;
    const float k = (t - 4.0f) / 6.0f;
    shape.textAlpha = k * k;
  } else if (t < 20.0f) {
    shape.flash = 1.0f - std::fabs(2.0f * ((t - 10.0f) / 10.0f - 0.5f));
  } else if (t < 65.0f) {
    // Fully open.
  } else if (t < 75.0f) {
    shape.height = Ease(75.0f - t) * (fullH - 4.0f) / Ease(10.0f) + 4.0f;
    const float k = (75.0f - t) / 10.0f;
    shape.textAlpha = k * k;
  } else if (t < kLevelUpEnd) {
    shape.height = 4.0f;
    shape.width = Ease(kLevelUpEnd - t) * fullW / Ease(3.0f);
    shape.frameAlpha = (kLevelUpEnd - t) / 3.0f;
    shape.textAlpha = 0.0f;
  } else {
    shape.shown = false;
  }
  return shape;
}

float SidePanelSlide(float t, float full) {
  if (t < 10.0f) return full * t / 10.0f;
  if (t < 80.0f) return full;
  if (t < kSkillEnd) return (kSkillEnd - t) * full / 10.0f;
  return 0.0f;
}

int32_t NoticeLineOffset(float alpha, int32_t width) {
  // fade runs from 0 to -1 and the width term is -(width + 16), so the product is positive. Width
  // 100 at alpha 0.5 gives -116 * -0.75 = 87, most of the way in.
  const float fade = (1.0f - alpha) * (1.0f - alpha) - 1.0f;
  return static_cast<int32_t>(static_cast<float>(464 - width - 480) * fade);
}

namespace {

void DrawCentrePanel(NoticeDraw& dr, const NoticePopup& n, float g) {
  char buffer[kNoticeTextBytes * 2];
  const char* line = n.text;
  if (n.kind == kNoticeLevelUp) {
    // Read at each draw and not kept in the notice, so the panel shows the member's level as it
    // stands now.
    const float level = dr.scene.GetPartyMemberParam(n.member, 0);
    StrFormat(buffer, sizeof(buffer), GetText(kTextLevelUp), MemberName(dr.game, n.member),
              static_cast<int32_t>(std::lround(level)));
    line = buffer;
  }
  int32_t w = 0, lines = 1;
  MeasureTaggedText(&dr.text, line, kTextSize, 1.0f, &w, &lines, nullptr);
  if (n.kind == kNoticeLevelUp) w += 14;
  const float fullW = static_cast<float>(w + 24), fullH = static_cast<float>(12 * lines + 11);
  const NoticePanelShape shape = CentrePanelShape(n.timer, fullW, fullH);
  if (!shape.shown) return;
  const float width = shape.width, height = shape.height, frameAlpha = shape.frameAlpha;
  const float textAlpha = shape.textAlpha, flash = shape.flash;
  const auto iw = static_cast<int32_t>(width), ih = static_cast<int32_t>(height);
  const int32_t left = 240 - iw / 2;
  // About three quarters of the height lies above y 232: a height of 40 spans 202 to 242.
  const int32_t top = 232 - ih / 4 - ih / 2;
  dr.global.kernel.SetRenderState(0, 0, 0);
  DrawFrame(dr, static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + std::max(iw, 1)),
            static_cast<float>(top + std::max(ih, 1)), 96.8f, 16.8f, 144.0f, 64.0f, frameAlpha * g);
  if (textAlpha <= 0.0f) return;
  // Uses the full height, so the text stays put while the frame around it opens and closes.
  const int32_t yt = 232 - static_cast<int32_t>(fullH) / 2;
  int32_t textX = 248 - iw / 2;
  if (n.kind == kNoticeLevelUp) {
    const auto grey = static_cast<uint32_t>(255.0f * flash) & 0xFFu;
    DrawFace(dr, n.member, left + 12, yt + 5, textAlpha * g, 0xFF000000u | grey << 16 | grey << 8 | grey);
    textX = 266 - iw / 2;
  }
  DrawTaggedText(&dr.text, textX, yt + 6, line, kTextSize, textAlpha * g, 1.0f, 99999, 0, 0xFFFFFFFFu, 0);
}

void DrawSidePanel(NoticeDraw& dr, const NoticePopup& n, float g) {
  const int32_t set = std::clamp(n.flag, 1, 3);
  const SkillRecord* skill = dr.scene.GetSlotSkill(n.member, n.value);
  char buffer[kNoticeTextBytes * 3];
  int32_t length = StrFormat(buffer, sizeof(buffer), "\x81\x40#1C%s#0C #4C%s#0C\n#4C%s#0C%s",
                             MemberName(dr.game, n.member), GetText(kTextSkillFirst + set + 2),
                             skill != nullptr ? skill->name : "", GetText(kTextSkillFirst + set - 1));
  // Only set 2 ends with the skill level. The test rejects a negative length or one past the
  // buffer, either of which would spoil the pointer and the remaining size.
  if (set == 2 && length >= 0 && static_cast<size_t>(length) < sizeof(buffer))
    StrFormat(buffer + length, sizeof(buffer) - static_cast<size_t>(length), "%d#0C",
              dr.scene.GetSlotSkillLevel(n.member, n.value));
  int32_t w = 0, lines = 1;
  MeasureTaggedText(&dr.text, buffer, kTextSize, 1.0f, &w, &lines, nullptr);
  const float t = n.timer;
  if (t >= kSkillEnd) return;
  // The slide is 8 less than the frame's width, so for w = 100 the frame rests from 358 to 488,
  // with its right border past the edge at 480.
  const float x = 480.0f - SidePanelSlide(t, static_cast<float>(w + 22));
  DrawFrame(dr, x, 140.0f, x + static_cast<float>(w + 30), static_cast<float>(12 * lines + 167), 96.0f, 16.0f, 144.0f,
            64.0f, g);
  const int32_t ix = static_cast<int32_t>(x);
  if (t >= 10.0f && t < 20.0f) {
    const float flash = 1.0f - std::fabs(2.0f * ((t - 10.0f) * 0.1f - 0.5f));
    const auto grey = static_cast<uint32_t>(255.0f * flash) & 0xFFu;
    DrawFace(dr, n.member, ix + 12, 152, 1.0f, 0xFF000000u | grey << 16 | grey << 8 | grey);
  } else {
    DrawFace(dr, n.member, ix + 12, 152, g, 0);
  }
  if (IsEnglish())
    DrawTaggedText(&dr.text, ix + 16, 155, buffer, kTextSize, g, 1.0f, 99999, 0, 0xFFFFFFFFu, 0);
  else
    DrawTaggedText(&dr.text, ix + 12, 154, buffer, kTextSize, g, 1.0f, 99999, 0, 0xFFFFFFFFu, 0);
}

void DrawLine(NoticeDraw& dr, const NoticePopup& n) {
  const int32_t row = static_cast<int32_t>(n.kind - kNoticeLineTop);
  int32_t w = 0, lines = 1;
  MeasureTaggedText(&dr.text, n.text, kTextSize, 1.0f, &w, &lines, nullptr);
  const int32_t y0 = (12 * lines + 6) * row + 112, y1 = y0 + 12 * lines + 6;
  const int32_t o = NoticeLineOffset(n.alpha, w);
  const auto band = static_cast<uint8_t>(std::clamp(175.0f * n.alpha, 0.0f, 255.0f));
  // Four columns make a band with soft ends 6 pixels wide. With w = 100 at full alpha o is 116,
  // giving 364, 370, 470 and 476.
  const int32_t xs[4] = {480 - o, 486 - o, 486 - o + w, 492 - o + w};
  const uint8_t as[4] = {0, band, band, 0};
  ColorVertex12 strip[8]{};
  for (int32_t i = 0; i < 4; ++i) {
    for (int32_t k = 0; k < 2; ++k) {
      ColorVertex12& v = strip[i * 2 + k];
      v.r = 0x00;
      v.g = 0x3F;
      v.b = 0x00;
      v.a = as[i];
      v.x = static_cast<int16_t>(xs[i]);
      v.y = static_cast<int16_t>(k == 0 ? y0 : y1);
    }
  }
  dr.tex.DrawColorSprites12Tinted(strip, 6, kPrimTriangleStrip, 0xFFFFFFFFu);
  DrawTaggedText(&dr.text, 486 - o, y0 + 3, n.text, kTextSize, n.alpha, 1.0f, 99999, 0, 0xFFFFFFFFu, 0);
}

}  // namespace

void PopupDraw() {
  CGLOBAL* global = GetGlobalObject();
  CGame* game = GetGame();
  if (global == nullptr || game == nullptr || game->gameMain == nullptr || NoticePool.count == 0) return;
  NoticeDraw dr{*global, *game, *game->gameMain, global->tex_mgr, global->text};
  // The mode lives in the global object, so it is put back after the loop; the early return stands
  // before the change.
  const uint32_t savedMode = global->pass2d;
  global->pass2d = 0;
  const float g = showLevel / kShowLevelFull;
  for (uint32_t i = 0; i < NoticePool.count; ++i) {
    const NoticePopup& n = *At(i);
    // Skips notices no update has aged yet, and with them the panels still waiting their turn.
    if (n.timer <= 0.0f) continue;
    if (n.kind <= kNoticeTextPanel && showLevel == 0.0f) continue;
    switch (n.kind) {
      case kNoticeLevelUp:
      case kNoticeTextPanel: DrawCentrePanel(dr, n, g); break;
      case kNoticeSkill: DrawSidePanel(dr, n, g); break;
      case kNoticeLineTop:
      case kNoticeLineLow: DrawLine(dr, n); break;
      default: break;
    }
  }
  global->pass2d = savedMode;
}
