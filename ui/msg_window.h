// The three message windows of the game scene (talk, notice, plain) and the
// event picture shown beside the talk window. A window's text is typed out
// a character or two per tick with inline "#" tags that wait, show at once,
// show a picture or play a voice; the player closes it once all is shown.
// Geometry is in the 960 x 540 layout space.
#pragma once

#include <cstdint>

class CCharMgr;
class CTexMgr;

constexpr int32_t kMsgTextBytes = 768;
constexpr int32_t kMsgNameBytes = 32;

enum MsgWinKind : uint8_t { kMsgWinTalk = 0, kMsgWinNotice = 1, kMsgWinPlain = 2 };

struct MsgWindow {
  uint32_t cursor;         // bytes of text revealed; at or past the end reveals all
  float stepTimer;         // ticks to the next reveal step
  uint64_t lastTypeSound;  // µs clock when the typing sound last started
  float elapsed;           // ticks since the text was set
  uint32_t stillRight;     // an f tag: the event picture stands right of the window
  uint32_t placeMode;      // 0 ordinary, 1 wide, 2 explicit horizontal position
  uint32_t hasSpeaker;
  int32_t voiceId;  // voice started by the current text, -1 none
  CCharMgr* speaker;  // not owned
  char text[kMsgTextBytes];
  char name[kMsgNameBytes];
  char nameOverride[kMsgNameBytes];  // shown and compared instead of name when set
  float openProgress;  // 0..9; drawn above 0, opaque from 7
  uint8_t kind;        // MsgWinKind
  uint8_t active;
  uint8_t prompt;  // a script waits: the player may close or fast-forward
  int8_t revealWait;  // no reveal until elapsed exceeds it
  uint8_t frameless;
  float hideTimer;  // 0..7 while the page actions are held
  uint8_t keepMusicDucked;
  uint8_t instant;  // between two R tags: the reveal shows everything at once
  int16_t texture;  // "system/message.itp" of this window, -1 none
  int16_t x, y;     // top-left corner, -1 automatic
  float inputLock;  // ticks of ignoring the closing keys
};

// The picture that an F tag of a talk text shows beside the talk window.
struct EventStill {
  CTexMgr* textures;  // what its pictures load through (not owned); null loads none
  int32_t texture;  // -1 none
  int32_t halfWidth, halfHeight;
  uint32_t tint;  // multiply colour
  uint32_t glow;  // add colour
  int32_t number;  // the picture's number while shown
};

struct MsgWinRect {
  int32_t x, y, w, h, textX, textY;
};

// ---- message windows ----

// Loads the window's texture through the texture manager its owner gives
// (null loads none).
void MsgWinInit(MsgWindow* window, int32_t kind, CTexMgr* tex);
// A text without a speaking character. Null lines are left out; a talk
// window without keep gets three lines whatever is given. Everything is cut
// to fit, never inside a double-byte character.
void MsgWinSetText(MsgWindow* window, const char* name, const char* line1, const char* line2, const char* line3,
                   int32_t keep);
// A text spoken by a character (null none): its type name on the name plate,
// and the placement tags f, M and p, or the window centred over the speaker.
void MsgWinSetSpeaker(MsgWindow* window, CCharMgr* speaker, const char* line1, const char* line2, const char* line3,
                      int32_t keep);
// The name shown instead of the speaker's; null or empty clears it.
void MsgWinSetName(MsgWindow* window, const char* name);
bool MsgWinIsActive(const MsgWindow* window);
bool MsgWinIsVisible(const MsgWindow* window);
// The number of the first tag "#<digits and minus signs><letter>" of the
// letter in the text; 1 when found.
int32_t MsgWinFindTag(const MsgWindow* window, char letter, int32_t* value);
// The per-tick step: opening and closing, the reveal, hiding and the keys.
void MsgWinUpdate(MsgWindow* window);
// The window's rectangle and text origin for this tick.
void MsgWinLayout(const MsgWindow* window, MsgWinRect* out);
// The same for a text of the measured widest line, line count and line
// height, with or without an event picture shown.
void MsgWinLayoutMeasured(const MsgWindow* window, int32_t width, int32_t lines, int32_t lineHeight, bool stillShown,
                          MsgWinRect* out);
float MsgWinAlpha(const MsgWindow* window);
// The prompt icon's rectangle (left, top, right, bottom) for the geometry.
void MsgWinPromptRect(const MsgWindow* window, const MsgWinRect& rect, int32_t out[4]);
// Whether the prompt icon shows: all revealed, active, no input lock, and
// the field not stopped unless a script waits.
bool MsgWinShowsPrompt(const MsgWindow* window);
// The window's left edge centred over a speaker at the screen x (480
// wide): half away from zero, within 0..284.
int16_t MsgWinSpeakerX(float screenX);
// Whether the name plate is drawn for the shown name.
bool MsgWinShowsNamePlate(const MsgWindow* window);
// The name shown: the override when set, else the name.
const char* MsgWinShownName(const MsgWindow* window);
void MsgWinDraw(MsgWindow* window);

// ---- the event picture ----

// Its pictures load through the texture manager its owner gives.
void EventStillInit(EventStill* still, CTexMgr* tex);
// Shows picture number; the one shown before is released.
void EventStillShow(EventStill* still, int32_t number);
// Hands the picture to the deferred-release queue.
void EventStillRelease(EventStill* still);
// Beside the talk window of the game scene.
void EventStillDraw(EventStill* still);

