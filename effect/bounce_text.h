// Status words that pop up over a character ("POISON", "Flash Guard!" ...):
// the letters pop in one after another with a small bounce, hold, then fly
// off (or sink) and fade letter by letter. The words live in their
// "CStrPopup" pool (eight at most); a finished word leaves through the
// deferred queue (kind 29).
#pragma once

#include <cstdint>

#include "core/math/vector.h"

constexpr int32_t kBounceTextCapacity = 8;
constexpr int32_t kBounceTextLetters = 32;  // 31 letters and the terminator
// Deferred-release kind that removes one word from its pool.
constexpr uint32_t kAtodeBounceText = 29;
constexpr float kLetterHidden = 9999.0f;

struct BounceTextPopup {
  Vec4 screen;           // x, y in the 480 x 270 virtual screen, each tick
  Vec4 offset;           // added to the followed position
  const Vec4* followed;  // null: follows nothing
  const void* owner;     // the character the word belongs to
  uint32_t style;        // 0 letters fly up and fade fast; else they sink slowly
  float timer;           // ticks since spawn
  uint32_t colour;       // ARGB, alpha forced to 0xff; 0 marks a finished word
  float scale;           // the caller's scale x 0.75
  int32_t letterCount;
  float sizeChange[kBounceTextLetters];      // per letter, in units of the scale
  float verticalOffset[kBounceTextLetters];  // per letter, pixels; 9999 not yet shown
  char text[kBounceTextLetters];
  float letterAlpha[kBounceTextLetters];  // 0..255
};

// Starts a word over the followed position (plus the offset when given).
// Nothing starts for an empty text, for the same text already shown with the
// same followed position and owner (both non-null), when eight words are
// shown, or when no record can be had. A text longer than 31 letters is cut.
void SpawnBounceText(const Vec4* followed, const void* owner, const Vec4* offset, const char* text,
                     uint32_t colour, float scale, uint32_t style);
// One tick: every running word follows its point and animates its letters;
// a word whose letters have all left is finished and queued for removal.
void UpdateBounceText();
// The 2D pass: the words, letter by letter.
void DrawBounceText();
// Ends every word (removed at the next flush of every frame slot).
void ClearBounceText();
// Ends the words of one owner; they stay where they were last seen until
// the queue removes them.
void ClearBounceTextOf(const void* owner);
// Deferred kind 29: the word leaves the pool and its other queued removals
// are revoked. Nothing for a record the pool does not hold.
void RemoveBounceText(BounceTextPopup* popup);
// The shown words, oldest first.
int32_t GetBounceTextCount();
const BounceTextPopup* GetBounceText(int32_t index);
