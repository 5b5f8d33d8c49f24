/*
 * Types out dialogue text in a window and draws it, along with an optional picture beside the talk
 * window. A setter fills the text buffer and rewinds the reveal. MsgWinUpdate then moves the fade
 * and the byte cursor each tick, acting on the "#" tags the cursor passes, and handles the keys.
 * Drawing derives the rectangle afresh from the whole text and changes no window state. A talk
 * window's F tags load the picture, which takes its alpha and position from the scene's first
 * window and is released once a talk window has faded out. Init must run before the setters.
 */
#include "ui/msg_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "actor/char_mgr.h"
#include "core/file/paths.h"
#include "core/sys/str_format.h"
#include "core/sys/time.h"
#include "graphics/device/graphic_system.h"
#include "input/key_binding.h"
#include "render/frame_panel.h"
#include "render/sprite_math.h"
#include "render/sjis_cut.h"
#include "render/tex_mgr_y.h"
#include "render/text_encoding.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/hi_res_scope.h"

namespace {

// Opening runs on to 9 but alpha is full from 7, so a fully open window stays opaque for the first
// two ticks of closing.
constexpr float kOpenMax = 9.0f;
constexpr float kOpaqueAt = 7.0f;
constexpr float kHideMax = 7.0f;
constexpr double kTypeSoundGapMs = 45.0;
constexpr int32_t kTypeSound = 3;
constexpr int32_t kCloseSound = 4;
// Must exceed the longest text, 767 bytes in the 768-byte buffer, so that the cursor counts as
// past the end.
constexpr uint32_t kRevealAll = 999;
constexpr uint32_t kStopField = 0x1;
constexpr uint32_t kPauseLock = 0x8;
constexpr uint32_t kKeepPause = 0x10;
// Half of the 676-wide speaker window. The limit below is 960 - 676 = 284, the furthest left edge
// that still fits.
constexpr int32_t kSpeakerHalfWidth = 338;
constexpr int32_t kSpeakerMaxX = 284;

// The slot is narrowed for MsgWindow::texture. A null manager, an empty path, a failed load and a
// slot beyond int16 all give -1.
int16_t LoadSlot(CTexMgr* tex, const char* path) {
  if (tex == nullptr || path == nullptr || path[0] == '\0') return -1;
  const int32_t slot = tex->LoadFile(path, 0, 0);
  return slot >= 0 && slot <= INT16_MAX ? static_cast<int16_t>(slot) : -1;
}

float Step() { return static_cast<float>(GetFrameStep()); }

// In bytes, the same unit as the cursor, and bounded by the buffer.
size_t TextLength(const MsgWindow& w) { return strnlen(w.text, sizeof w.text); }

// A tag starts at p with "#": digits and minus signs, then one letter. The
// value is the run read as a decimal number with an optional leading minus,
// held within the int32 range. Returns the letter's offset from p; the
// letter is '\0' for a tag cut short by the end of the text.
size_t ReadTag(const char* p, int32_t* value) {
  size_t i = 1;
  bool negative = false;
  bool digits = false;
  int64_t n = 0;
  for (; p[i] == '-' || (p[i] >= '0' && p[i] <= '9'); ++i) {
    if (p[i] == '-') {
      // A minus counts only directly after the "#"; later ones are skipped. "#-5W" gives -5,
      // "#1-2W" gives 12 and "#W" gives 0.
      if (!digits && i == 1) negative = true;
      continue;
    }
    digits = true;
    // Capping at 2147483648 on each digit keeps a long run from overflowing int64, yet leaves room
    // for INT32_MIN once negated.
    n = std::min<int64_t>(n * 10 + (p[i] - '0'), static_cast<int64_t>(INT32_MAX) + 1);
  }
  if (negative) n = -n;
  *value = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  return i;
}

void BuildText(MsgWindow* w, const char* line1, const char* line2, const char* line3, int32_t keep) {
  SjisCopyCut(w->text, sizeof w->text, line1);
  for (const char* line : {line2, line3}) {
    if (line != nullptr) {
      SjisAppendCut(w->text, sizeof w->text, "\n");
      SjisAppendCut(w->text, sizeof w->text, line);
    } else if (w->kind == kMsgWinTalk && keep == 0) {
      // The blank line stands in for the missing one: a talk text "A" with two null lines and keep
      // 0 becomes "A\n\n".
      SjisAppendCut(w->text, sizeof w->text, "\n");
    }
  }
}

// What both text setters reset.
void ResetReveal(MsgWindow* w) {
  // openProgress is left alone, so a text set in an open window starts typing without a new fade.
  // The prompt, frameless, inputLock and keepMusicDucked values are cleared here, so a caller must
  // set them after the text, not before.
  w->elapsed = 0.0f;
  w->active = 1;
  w->prompt = 0;
  w->revealWait = 0;
  w->frameless = 0;
  w->cursor = 0;
  w->stepTimer = 0.0f;
  w->lastTypeSound = 0;
  w->inputLock = 0.0f;
  w->keepMusicDucked = 0;
  w->stillRight = 0;
  w->placeMode = 0;
  w->voiceId = -1;
  w->instant = 0;
}

void PlaySound(int32_t id, int32_t isVoice, int32_t limit) {
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoice(id, 100, 0, 0, isVoice, limit);
}

// Acts on a tag met by the reveal.
void RevealTag(MsgWindow* w, char letter, int32_t n) {
  // The placement tags f, M and p fall to the default: MsgWinSetSpeaker has read them already,
  // before the reveal starts.
  switch (letter) {
    // The wait is compared with elapsed, which counts from when the text was set, not from the
    // tag. "#30W" holds until tick 30 has passed, and a later "#20W" adds no delay. Values above
    // 127 are held to 127.
    case 'W': w->revealWait = static_cast<int8_t>(std::clamp(n, INT8_MIN + 0, INT8_MAX + 0)); break;
    case 'R': w->instant = w->instant != 0 ? 0 : 1; break;
    case 'F':
      if (w->kind == kMsgWinTalk) {
        if (GameMain* scene = GetGameMain()) EventStillShow(&scene->eventStill, n);
      }
      break;
    case 'V':
      w->voiceId = n;
      PlaySound(n, 1, 1);
      break;
    default: break;
  }
}

// Up to two characters, each only once elapsed has passed revealWait.
void RevealStep(MsgWindow* w) {
  const size_t length = TextLength(*w);
  for (int32_t counted = 0; counted < 2;) {
    // Tested before every item, so a W tag just met stops the reveal before the next character,
    // even between two R tags.
    if (w->elapsed <= static_cast<float>(w->revealWait)) return;
    if (w->cursor >= length) {
      // Counting at the end of the text is what ends the loop there; an R tag left open is closed
      // too.
      w->instant = 0;
      ++counted;
      continue;
    }
    const char* p = w->text + w->cursor;
    if (*p == '#') {
      int32_t n = 0;
      const size_t at = ReadTag(p, &n);
      // A tag cut short by the end stops the reveal there.
      if (p[at] == '\0') {
        // The offset points at the terminator, so the cursor lands exactly on the text's length
        // and the next pass takes the end branch.
        w->cursor += static_cast<uint32_t>(at);
        continue;
      }
      w->cursor += static_cast<uint32_t>(at + 1);
      RevealTag(w, p[at], n);
      continue;
    }
    if (*p == '\n') {
      ++w->cursor;
      continue;
    }
    // Advances by a whole character, so the cursor does not stop inside a double-byte one.
    w->cursor += static_cast<uint32_t>(SjisCharBytes(p));
    // Uncounted characters let the loop run on to the next R tag, a wait or the end within a
    // single call.
    if (w->instant != 0) continue;
    if (w->kind != kMsgWinNotice && w->voiceId == -1) {
      const uint64_t now = GetTimeMicro();
      // Microseconds to milliseconds. The gap limits the sound to one per 45 ms, however many
      // characters appear.
      if (static_cast<double>(now - w->lastTypeSound) / 1000.0 > kTypeSoundGapMs) {
        PlaySound(kTypeSound, 0, 0);
        w->lastTypeSound = now;
      }
    }
    ++counted;
  }
}

// The closing effects once a window has faded out.
void Closed(MsgWindow* w) {
  // MsgWinUpdate calls this once per closing, at the tick openProgress reaches zero. nameOverride
  // is not cleared and carries over to the next text.
  w->text[0] = '\0';
  w->name[0] = '\0';
  w->prompt = 0;
  w->revealWait = 0;
  CGame* game = GetGame();
  // The pause lock is lifted only when the keep-pause bit is not set as well.
  if (game != nullptr && (game->EventStateBits & kPauseLock) != 0 && (game->EventStateBits & kKeepPause) == 0)
    game->EventStateBits &= ~kPauseLock;
  GameMain* scene = GetGameMain();
  if (w->kind == kMsgWinNotice && scene != nullptr && scene->BgmDuckState == 1 && w->keepMusicDucked == 0)
    scene->BgmDuckState = 0;
  if (w->kind == kMsgWinTalk) {
    w->voiceId = -1;
    if (scene != nullptr) EventStillRelease(&scene->eventStill);
  }
}

// Forgetting the id makes a repeated call do nothing.
void StopVoice(MsgWindow* w) {
  if (w->voiceId <= -1) return;
  if (CGame* game = GetGame()) game->soundTable.StopVoiceById(w->voiceId);
  w->voiceId = -1;
}

bool TappedThisTick() {
  const CGLOBAL* global = GetGlobalObject();
  return global != nullptr && global->gesture.tapped != 0;
}

// The keys do one of two things. With all text shown they close the window; before that, a tap or
// Back completes the text, and only while a script waits.
void Keys(MsgWindow* w, bool allRevealed) {
  const bool tap = TappedThisTick();
  const bool backRepeat = w->kind == kMsgWinTalk && IsActionRepeat("Back", 0);
  if (allRevealed) {
    if (tap || IsActionTrigger("Enter", 0) || IsActionTrigger("Attack", 0) || IsActionTrigger("Back", 0) ||
        backRepeat) {
      const CGame* game = GetGame();
      const bool stopped = game != nullptr && (game->EventStateBits & kStopField) != 0;
      // A stopped field blocks closing unless a script waits. MsgWinShowsPrompt tests the same
      // condition, so the two must change together or the icon will promise a close that does not
      // happen.
      if ((!stopped || w->prompt != 0) && w->active != 0) {
        w->active = 0;
        w->prompt = 0;
        PlaySound(kCloseSound, 0, 1);
      }
      StopVoice(w);
    }
  } else if (w->prompt != 0 && (tap || IsActionTrigger("Back", 0) || backRepeat) && w->revealWait <= 1) {
    // Jumping the cursor passes over the remaining tags without acting on them: their voices,
    // pictures and waits do not occur. A W tag of 2 or more met earlier rules this out for the
    // rest of the text, since revealWait keeps its value.
    w->cursor = kRevealAll;
  }
}

bool StillShown() {
  const GameMain* scene = GetGameMain();
  return scene != nullptr && scene->eventStill.texture >= 0;
}

// A grey that swings over 32 ticks, with the top byte zero: tick 0 gives 64 (0x404040), tick 8
// gives 127 and tick 23 gives 0.
uint32_t Pulse32(float ticks) {
  const int32_t t = static_cast<int32_t>(ticks) % 32;
  const auto g = static_cast<int32_t>(64.0 + 64.0 * std::sin(2.0 * std::numbers::pi * t / 31.0));
  return static_cast<uint32_t>(std::clamp(g, 0, 255)) * 0x010101u;
}

}  // namespace

// ---- message windows ---------------------------------------------------------------

void MsgWinInit(MsgWindow* window, int32_t kind, CTexMgr* tex) {
  if (window == nullptr) return;
  *window = MsgWindow{};
  window->kind = static_cast<uint8_t>(kind);
  // Zero would count as a playing voice, because StopVoice acts on any id above -1.
  window->voiceId = -1;
  window->texture = LoadSlot(tex, GetPathRing().MakeDataPath("system/message.itp"));
}

void MsgWinSetText(MsgWindow* window, const char* name, const char* line1, const char* line2, const char* line3,
                   int32_t keep) {
  if (window == nullptr) return;
  SjisCopyCut(window->name, sizeof window->name, name);
  BuildText(window, line1, line2, line3, keep);
  ResetReveal(window);
  // Both at -1 select automatic placement in the layout. This setter does not look for f, M or p
  // tags, so they have no effect on its texts.
  window->x = window->y = -1;
  window->hasSpeaker = 0;
}

void MsgWinSetSpeaker(MsgWindow* window, CCharMgr* speaker, const char* line1, const char* line2, const char* line3,
                      int32_t keep) {
  if (window == nullptr) return;
  if (speaker != nullptr) {
    // One byte longer than the field and zero-filled, so the copy is terminated even if typeName
    // uses its full length.
    char typeName[sizeof speaker->typeName + 1] = {};
    std::memcpy(typeName, speaker->typeName, sizeof speaker->typeName);
    SjisCopyCut(window->name, sizeof window->name, typeName);
  } else {
    window->name[0] = '\0';
  }
  window->speaker = speaker;
  BuildText(window, line1, line2, line3, keep);
  const bool wasClosed = window->openProgress == 0.0f;
  ResetReveal(window);
  // A window still open keeps its place, so successive lines do not make it jump even if the
  // speaker has moved.
  if (wasClosed) window->x = window->y = -1;
  window->hasSpeaker = speaker != nullptr ? 1 : 0;

  int32_t value = 0;
  // Must follow ResetReveal, which clears stillRight and placeMode.
  if (MsgWinFindTag(window, 'f', &value) != 0) window->stillRight = 1;
  if (MsgWinFindTag(window, 'M', &value) != 0) {
    // 0 is flush left, 1 flush right (284 + 676 = 960), 3 the full-width window, and any other
    // number centred at (960 - 676) / 2 = 142.
    window->x = value == 0 ? 0 : value == 1 ? 284 : value == 3 ? 0 : 142;
    if (value == 3) window->placeMode = 1;
    // The window is 180 high, so 360 sets it on the bottom edge of the 540-high layout.
    window->y = 360;
  } else if (MsgWinFindTag(window, 'p', &value) != 0) {
    window->placeMode = 2;
    // The layout has the last word: 400 with a 676-wide window would end at 1076 and is moved back
    // to 284, while a negative number counts as unset and centres the window.
    window->x = static_cast<int16_t>(std::clamp(value, INT16_MIN + 0, INT16_MAX + 0));
    window->y = 360;
  } else if (speaker != nullptr && wasClosed) {
    GameMain* scene = GetGameMain();
    // Stays zero when there is no scene or position, which puts the window at the left edge.
    float screen[4] = {};
    const Vec4* pos = speaker->GetPos();
    if (scene != nullptr && pos != nullptr)
      WorldToScreen(&pos->x, screen, &scene->camera.blocks[0], scene->camera.GetViewMatrix());
    window->x = MsgWinSpeakerX(screen[0]);
    window->y = 360;
  }
}

int16_t MsgWinSpeakerX(float screenX) {
  // A point that does not project stands in the middle.
  if (!std::isfinite(screenX)) return kSpeakerMaxX / 2;
  // Doubling turns the 480-wide screen into layout units: 240 gives 480 - 338 = 142, 100 gives
  // -138 and so 0, 400 gives 462 and so 284. Non-finite values must be gone by now, as the cast
  // below could not hold them.
  const float x = std::round(screenX * 2.0f - kSpeakerHalfWidth);
  return static_cast<int16_t>(std::clamp(x, 0.0f, static_cast<float>(kSpeakerMaxX)));
}

void MsgWinSetName(MsgWindow* window, const char* name) {
  if (window == nullptr) return;
  // Outlasts the current text: neither text setter resets it.
  SjisCopyCut(window->nameOverride, sizeof window->nameOverride, name);
}

bool MsgWinIsActive(const MsgWindow* window) { return window != nullptr && window->active != 0; }

bool MsgWinIsVisible(const MsgWindow* window) {
  // Covers the fade-out as well as the moment after a setter, before the first update has raised
  // openProgress.
  return window != nullptr && (window->active != 0 || window->openProgress > 0.0f);
}

// Scans the whole text regardless of the cursor, so placement is known before typing starts.
// Letters are case-sensitive (f and F are different tags), and value is left untouched when
// nothing is found.
int32_t MsgWinFindTag(const MsgWindow* window, char letter, int32_t* value) {
  if (window == nullptr) return 0;
  const size_t length = TextLength(*window);
  for (size_t i = 0; i < length;) {
    const char* p = window->text + i;
    if (*p != '#') {
      i += SjisCharBytes(p);
      continue;
    }
    int32_t n = 0;
    const size_t at = ReadTag(p, &n);
    if (p[at] == '\0') return 0;
    if (p[at] == letter) {
      if (value != nullptr) *value = n;
      return 1;
    }
    i += at + 1;
  }
  return 0;
}

void MsgWinUpdate(MsgWindow* window) {
  if (window == nullptr) return;
  const float step = Step();
  if (window->active != 0) {
    window->openProgress += step;
    window->elapsed += step;
    window->stepTimer -= step;
    // At most one reveal step per update. The timer starts at 0, so the first update reveals at
    // once; a step of 1 then reveals on every update and a step of 0.5 on every second one.
    if (window->stepTimer < 0.0f) {
      window->stepTimer += 1.0f;
      RevealStep(window);
    }
  } else if (window->openProgress > 0.0f) {
    window->openProgress -= step;
    // Runs once per closing, since the clamp below then holds openProgress at 0 and this branch is
    // not entered again.
    if (window->openProgress <= 0.0f) Closed(window);
  }
  window->openProgress = std::clamp(window->openProgress, 0.0f, kOpenMax);

  const bool allRevealed = window->cursor >= TextLength(*window);
  // PageR hides in any state; PageL only for a framed talk window that is fully shown and waiting.
  // The timer fades talk windows alone, but while above 0 it holds off the keys for every kind.
  const bool hide = IsActionHeld("PageR", 0) ||
                    (window->active != 0 && window->kind == kMsgWinTalk && window->frameless == 0 &&
                     window->prompt != 0 && allRevealed && IsActionHeld("PageL", 0));
  window->hideTimer = hide ? std::min(window->hideTimer + step, kHideMax) : std::max(window->hideTimer - step, 0.0f);

  // The lock may run below zero, and the last branch spends one more update bringing it to exactly
  // 0, the value tested here. With a step of 1, a lock of 1.5 goes 0.5, -0.5, 0, and the keys work
  // on the fourth update.
  if (window->inputLock == 0.0f && window->hideTimer <= 0.0f) {
    Keys(window, allRevealed);
  } else if (window->inputLock > 0.0f) {
    window->inputLock -= step;
  } else {
    window->inputLock = 0.0f;
  }
}

void MsgWinLayoutMeasured(const MsgWindow* window, int32_t width, int32_t lines, int32_t lineHeight, bool stillShown,
                          MsgWinRect* out) {
  const MsgWindow& m = *window;
  const int32_t W = width, L = lines, H = lineHeight;
  int32_t x = 0, y = 0, w = 0, h = 0, textX = 0, textY = 0;
  if (m.kind == kMsgWinNotice) {
    w = W + 144;
    h = 180;
    x = 480 - (w >> 1);
    y = 150;
    textX = x + 68;
    // One or two lines are set near the middle: one line of height 28 gives 90 - 14 + 8 + 134 =
    // 218. Three or more start at a fixed 174.
    textY = L < 3 ? 180 / (L + 1) - (H >> 1) + 8 * L + 134 : 174;
  } else if (m.kind == kMsgWinTalk && m.x == -1 && m.y == -1) {
    // A talk window without a position has a fixed box; the measured text plays no part.
    x = 16;
    y = 364;
    w = 908;
    h = 180;
    textX = 88;
    textY = 388;
  } else {
    // A speaker window has a fixed size, while others grow with their text. Two lines of 28 make
    // 56 - 16 + 56 = 96, raised to 180; six lines make 208.
    if (m.hasSpeaker != 0) {
      h = 180;
      w = m.placeMode == 1 ? 960 : 676;
    } else {
      h = L * H - 16;
      w = W;
      if (m.frameless == 0) {
        h = std::max(h + 56, 180);
        w = W + 144;
      }
    }
    // Plain windows ignore any stored position and are centred on (480, 256).
    x = m.x >= 0 && m.kind != kMsgWinPlain ? m.x : 480 - (w >> 1);
    y = m.y >= 0 && m.kind != kMsgWinPlain ? m.y : 256 - (h >> 1);
    if (m.frameless != 0) {
      textX = x;
      textY = y;
    } else {
      textX = x + 72;
      textY = y + 24;
      if (m.hasSpeaker == 0 && L < 3) textY = y + h / (L + 1) + 8 * L - 16 - (H >> 1);
    }
  }
  if (m.frameless == 0) {
    // Keeps room for the two 80-wide side pieces of the frame. It comes after x is set, so a
    // narrow window grows to the right.
    w = std::max(w, 256);
    h = std::max(h, 144);
  }
  if (m.kind == kMsgWinTalk && stillShown) {
    // The ordinary window widens by 42 on both sides to stay centred, an explicitly placed one
    // only to the right. With the picture on the left the text also moves 168 right: x 142 becomes
    // 100, and textX goes 214, 172, 340.
    if (m.hasSpeaker != 0 && m.placeMode == 0) {
      w += 84;
      x -= 42;
      textX -= 42;
    } else if (m.hasSpeaker != 0 && m.placeMode == 2) {
      w += 84;
    }
    if (m.stillRight == 0) textX += 168;
  }
  if (x + w > 960) {
    const int32_t over = x + w - 960;
    x -= over;
    // The text origin shifts by the same amount as the box, so the inset is kept.
    textX -= over;
  } else if (x < 0) {
    textX -= x;
    x = 0;
  }
  *out = {x, y, w, h, textX, textY};
}

void MsgWinLayout(const MsgWindow* window, MsgWinRect* out) {
  int32_t width = 0, lines = 0, lineHeight = 0;
  const CGame* game = GetGame();
  // Measures the whole text, not just the revealed part, so the window does not resize while
  // typing. The 28 and 1.0 must match the DrawTaggedText call in MsgWinDraw.
  MeasureTaggedText(game != nullptr ? game->text : nullptr, window->text, 28, 1.0f, &width, &lines, &lineHeight);
  MsgWinLayoutMeasured(window, width, lines, lineHeight, StillShown(), out);
}

float MsgWinAlpha(const MsgWindow* window) {
  float alpha = std::min(window->openProgress, kOpaqueAt) / kOpaqueAt;
  // The two fades multiply: openProgress 3.5 with hideTimer 3.5 gives 0.5 * 0.5 = 0.25.
  if (window->kind == kMsgWinTalk) alpha *= (kHideMax - std::min(window->hideTimer, kHideMax)) / kHideMax;
  return alpha;
}

void MsgWinPromptRect(const MsgWindow* window, const MsgWinRect& r, int32_t out[4]) {
  if (window->frameless != 0) {
    out[0] = r.textX + r.w + 8;
    out[1] = r.textY + r.h - 16;
    out[2] = r.textX + r.w + 40;
    out[3] = r.textY + r.h + 16;
    return;
  }
  // The icon is 32 by 32. It moves left whenever the text has an f tag, whether or not a picture
  // is loaded.
  const int32_t shift = window->stillRight != 0 ? 200 : 0;
  out[0] = r.x + r.w - 48 - shift;
  out[1] = r.y + r.h - 52;
  out[2] = r.x + r.w - 16 - shift;
  out[3] = r.y + r.h - 20;
}

bool MsgWinShowsPrompt(const MsgWindow* window) {
  const CGame* game = GetGame();
  const bool stopped = game != nullptr && (game->EventStateBits & kStopField) != 0;
  return window->inputLock == 0.0f && window->cursor >= TextLength(*window) && window->active != 0 &&
         (!stopped || window->prompt != 0);
}

const char* MsgWinShownName(const MsgWindow* window) {
  return window->nameOverride[0] != '\0' ? window->nameOverride : window->name;
}

bool MsgWinShowsNamePlate(const MsgWindow* window) {
  // Read as unsigned, because 0x81 in a signed char would be negative and never match below.
  const auto* name = reinterpret_cast<const uint8_t*>(MsgWinShownName(window));
  if (window->frameless != 0 || name[0] == '\0' || name[0] == ' ') return false;
  // A name of just one full-width Shift-JIS space also counts as blank.
  return !(name[0] == 0x81 && name[1] == 0x40 && name[2] == '\0');
}

void MsgWinDraw(MsgWindow* window) {
  if (window == nullptr || window->openProgress <= 0.0f) return;
  CGame* game = GetGame();
  if (game == nullptr || game->texMgr == nullptr) return;
  HiResScope hiRes(game->global);
  const float alpha = MsgWinAlpha(window);
  const float frameAlpha = std::clamp(alpha, 0.0f, 1.0f);
  MsgWinRect r{};
  MsgWinLayout(window, &r);
  const bool still = StillShown();
  int32_t nameX = r.x + 72;
  const int32_t nameY = r.y - 28;
  if (window->kind == kMsgWinTalk && still && window->stillRight == 0) nameX += 168;

  CTexMgr_Y& tex = *game->texMgr;
  const TexSlot frame = game->gameTextures[kMessageFrameTexture];
  FrameRecord record{};
  if (window->frameless == 0) {
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    // The corners keep their size: 80 wide, 88 high at the top and 68 at the bottom. Only the
    // pieces between them stretch.
    SetFrameRect9(&record, f(r.x), f(r.x + 80), f(r.x + r.w - 80), f(r.x + r.w), f(r.y), f(r.y + 88),
                  f(r.y + r.h - 68), f(r.y + r.h), 0.0f, 0.0f, 256.0f, 160.0f);
    DrawFramePanel(tex, frame, record, frameAlpha, 0xFFFFFFFFu);
  }
  const char* shown = MsgWinShownName(window);
  if (MsgWinShowsNamePlate(window)) {
    const auto n = static_cast<float>(nameX);
    SetFrameRow3(&record, n - 24, n + 32, n + 200, n + 232, static_cast<float>(nameY - 18),
                 static_cast<float>(nameY + 46), 0.0f, 160.0f, 256.0f, 224.0f);
    DrawFramePanel(tex, frame, record, frameAlpha, 0xFFFFFFFFu);
  }
  // Tested apart from the plate, so a name starting with a space is still drawn, without a plate
  // behind it.
  if (shown[0] != '\0') {
    int32_t nameWidth = 0;
    MeasureText(game->text, shown, 1.75f, &nameWidth, nullptr, 1.0f);
    // Names up to 208 wide keep their shape; a 260-wide one is narrowed to 0.8 to fit the
    // fixed-size plate.
    const float squeeze = 208.0f / static_cast<float>(std::max(208, nameWidth));
    DrawShadowText(game->text, static_cast<float>(nameX), static_cast<float>(nameY), shown, 0xFFFFFFAAu, 0.0f,
                   alpha, 1.75f, squeeze, 0.0f);
  }
  DrawTaggedText(game->text, r.textX, r.textY - (IsEnglish() ? 3 : 0), window->text, 28, alpha, 1.0f,
                 static_cast<int32_t>(std::min<uint32_t>(window->cursor, INT32_MAX)), 1, 0xFFFFFFFFu, 0);

  if (MsgWinShowsPrompt(window)) {
    int32_t icon[4];
    MsgWinPromptRect(window, r, icon);
    tex.DrawSpriteExI(window->texture, icon[0], icon[1], icon[2], icon[3], 0.875f, 0.875f, 1.0f, 1.0f, 0.0f, alpha,
                      0.0f, 0xFFFFFFFFu, Pulse32(game->GameTickClock()));
  }
}

// ---- the event picture ---------------------------------------------------------------

void EventStillInit(EventStill* still, CTexMgr* tex) {
  if (still == nullptr) return;
  *still = EventStill{};
  still->textures = tex;
  // Slot 0 is a valid texture, so the zero from the reset would read as a picture being shown.
  still->texture = -1;
}

void EventStillShow(EventStill* still, int32_t number) {
  if (still == nullptr) return;
  // Repeating the number shown costs nothing. After a failed load texture is -1, so the same
  // number is tried again.
  if (still->texture >= 0 && still->number == number) return;
  CTexMgr* tex = still->textures;
  // Released before loading, so no picture is shown if anything below fails.
  EventStillRelease(still);
  // The folder's path comes first; no folder, no picture (never a path from
  // the root).
  const char* folder = GetPathRing().MakeDataPath("visual");
  char path[kPathChars + 32];
  if (folder == nullptr || folder[0] == '\0' || tex == nullptr) return;
  // Picture 12 becomes f_00012.itp; the 32 extra characters of path hold this suffix.
  StrFormat(path, sizeof path, "%s/f_%05d.itp", folder, number);
  const int32_t slot = tex->LoadFile(path, 0, 0);
  if (slot < 0) return;
  still->texture = slot;
  still->number = number;
  still->halfWidth = tex->GetWidth(slot) / 2;
  still->halfHeight = tex->GetHeight(slot) / 2;
  still->tint = 0xFFFFFFFFu;
  still->glow = 0;
}

void EventStillRelease(EventStill* still) {
  if (still == nullptr || still->texture < 0) return;
  if (CGLOBAL* global = GetGlobalObject()) global->AtodeReleaseTexture(still->texture);
  // Cleared even without a global object, so a second call does nothing.
  still->texture = -1;
}

void EventStillDraw(EventStill* still) {
  if (still == nullptr || still->texture < 0) return;
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr || game->texMgr == nullptr || game->kernel == nullptr) return;
  HiResScope hiRes(game->global);
  // Window 0 gives both alpha and rectangle, so the picture fades, hides and moves with it.
  const MsgWindow& first = scene->messageWindows[0];
  const float alpha = MsgWinAlpha(&first);
  MsgWinRect r{};
  MsgWinLayout(&first, &r);
  // A 256-wide box that overhangs the window's edge by 19 on the chosen side.
  const int32_t left = first.stillRight != 0 ? r.x + r.w + 19 - 256 : r.x - 19;
  const int32_t right = left + 256;
  game->kernel->SetRenderState(11, 0, 0);
  // The bottom stays at 168 below the window's top whatever the height. With left 100 and
  // halfWidth 128 the sprite runs from ((100 + 356 - 128) >> 1) + 28 = 192 to 346.
  game->texMgr->DrawSpriteExI(still->texture, ((left + right - still->halfWidth) >> 1) + 28,
                              r.y + 168 - still->halfHeight, right - 10, r.y + 168, 0.109375f, 0.0f, 0.96484375f,
                              1.0f, 0.0f, alpha, 0.0f, still->tint, still->glow);
  // Set to 1 rather than to an earlier value, so later drawing finds state 11 on.
  game->kernel->SetRenderState(11, 1, 0);
}

