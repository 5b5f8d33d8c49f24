// The emotion balloons over characters and objects: small animated pictures
// from the emotion sheet that open, play a range of frames for a number of
// loops or until closed, then fade. Besides the ordinary balloons there are
// two prompt balloons that the action prompt and the item boxes keep alive
// by setting them every tick: A over the controlled character, B over what
// it can act on. Every operation holds the manager's lock "EmoSema".
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/sys/sema.h"

class CArrangeBase;
class CGame;
class CTexMgr;
struct GraphicSystem;

constexpr int32_t kEmoBalloonCount = 544;

enum EmoBalloonState : uint8_t {
  kEmoOpening = 0,
  kEmoShowing = 1,
  kEmoClosing = 2,
  kEmoFree = 3,
};

struct EmoBalloon {
  uint32_t duration;  // ticks of one loop
  uint32_t start;     // whole tick-clock value when the phase or loop began
  CArrangeBase* owner;  // null: hangs at the world origin plus its offset
  uint8_t firstFrame, lastFrame;
  uint8_t state;  // EmoBalloonState
  uint8_t loopCount;
  uint8_t loopsWanted;  // 0 loops until closed
  int32_t openValue;    // 0..255: the opacity while opening, showing and closing
  float offset[3];      // x sideways as the camera sees it, y 0, z height
  float size;           // half the quad width at the reference view
  uint8_t overlay;      // set: the overlay cell is drawn over the balloon
};

// The owner that EmoBalloonRemove takes for "every balloon with an owner".
inline CArrangeBase* const kEveryOwnedBalloon = reinterpret_cast<CArrangeBase*>(~uintptr_t{0});

struct EmotionBalloonMgr {
  Sema lock;
  EmoBalloon promptA, promptB;
  CArrangeBase* promptOwnerA;
  CArrangeBase* promptOwnerB;
  int16_t texture;  // "system/emotion.itp"
  EmoBalloon balloons[kEmoBalloonCount];
  CGame* game;
  GraphicSystem* kernel;
  CTexMgr* texMgr;
};

// A frame's cell of the emotion sheet (8 columns of 32 x 32 on a 256 x 256
// sheet), inset by half a pixel: u0, v0, u1, v1.
struct EmoCell {
  float u0, v0, u1, v1;
};
EmoCell EmoBalloonCell(int32_t frame);

// Takes the game's graphics and the emotion sheet, frees every balloon and
// creates the lock.
void EmoBalloonInit(EmotionBalloonMgr* mgr, CGame* game);
// Shows an ordinary balloon. A balloon of the owner with the same frames
// already up only takes the loop count (and starts its loops again), or
// with the same count and no restart nothing changes. A new one plays the
// sound of its first frame unless silent. Nothing when all are in use.
void EmoBalloonSet(EmotionBalloonMgr* mgr, CArrangeBase* owner, float offsetX, float offsetZ, int32_t firstFrame,
                   int32_t lastFrame, int32_t ticksPerFrame, int32_t loops, int32_t overlay, float size,
                   int32_t silent, int32_t restart);
// Keeps the prompts alive for another tick; a null owner lets that prompt
// finish its loop and close.
void EmoBalloonSetPrompt(EmotionBalloonMgr* mgr, CArrangeBase* ownerA, CArrangeBase* ownerB, int32_t firstFrame,
                         int32_t lastFrame, int32_t ticksPerFrame, int32_t overlay, float size, int32_t silent);
// Starts closing the owner's balloons and prompts; null closes them all.
void EmoBalloonClose(EmotionBalloonMgr* mgr, CArrangeBase* owner);
// Frees the owner's balloons and prompts at once; null frees nothing and
// kEveryOwnedBalloon every one with an owner.
void EmoBalloonRemove(EmotionBalloonMgr* mgr, CArrangeBase* owner);
// Frees every balloon and both prompts (their owners go at the next draw).
void EmoBalloonResetAll(EmotionBalloonMgr* mgr);
// Frees every balloon and deletes the lock; a later use creates it again.
void EmoBalloonRelease(EmotionBalloonMgr* mgr);
// The frame to draw now, moving the balloon through its states.
int32_t EmoBalloonStep(EmoBalloon* balloon, float tickClock);

// What a draw reads of the game before it takes the lock.
struct EmoBalloonView {
  GraphicSystem* gs;
  CTexMgr* tex;
  int32_t sheet;
  Mat44 view;
  Mat44 projection;
  float scale;  // of a balloon's size: camera distance and field of view
  float yaw;    // the camera's, radians
  uint8_t tint[3];
  float tickClock;
};
// Once a frame in the 2D pass: advances and draws every balloon, then the
// prompts, as camera-facing quads of about the same size on screen.
void EmoBalloonDraw(EmotionBalloonMgr* mgr);
void EmoBalloonDrawIn(EmotionBalloonMgr* mgr, const EmoBalloonView& in);
