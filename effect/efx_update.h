// The per-tick life of live effects: each update advances an effect's clock,
// moves it, evaluates its tracks, follows its parent or attachments, asks
// the game's hit hooks whether its hit sphere touched anything, spawns
// children and calls hooks at the frames its definition names, and ends and
// destroys it. Every hit of the game starts here.
#pragma once

#include <cstdint>

struct EfxDef;
struct EfxLibrary;
struct EfxObject;
struct EfxSlot;
struct Mat44;
struct Vec4;

// Updates every live effect in creation order under "EfxSema"; children
// made on the way are reached in the same walk. 1 when any effect existed.
int32_t EfxUpdateAll(EfxLibrary* library, float step, const Mat44* view, const Mat44* projection);
// One update of the effect in the slot with the step (times the tick step
// and the effect's time scale); the view and projection serve model effects.
// 1 when the update destroyed the effect, else 0.
int32_t EfxUpdateNode(EfxLibrary* library, int32_t slot, float step, const Mat44* view, const Mat44* projection);
// An ending passes on: to the parent (behaviour flag 0x80) and to the
// siblings (0x2000); the effect then stops following its parent.
void EfxLinkEnding(EfxLibrary* library, const EfxDef* def, EfxSlot* slot);
// The hit dispatch reports a hit of hook 0 at the point: the effect's
// on-hit children (event kind 4) start now, and not again in this update.
void EfxSpawnOnHit(EfxLibrary* library, EfxSlot* slot, const Vec4* hitPoint);

// ---- shared by the library's own operations ----

// The matrix's rotation with axes of unit length, and its translation: how a
// screen-space effect follows a model effect, without the model's scale.
Mat44 EfxRotationAndTranslation(const Mat44& m);
// The turn about z by the matrix's heading (of its y axis), and its
// translation.
Mat44 EfxHeadingAndTranslation(const Mat44& m);

// The frame at which an effect of the definition ends: its length, 0 for a
// negative one (an effect must end).
float EfxEndFrame(const EfxDef* def);
// Frames of the ending phase: the largest param among the definition's
// event entries of kind 2, 0 when there is none or all are negative.
float EfxEndingLength(const EfxDef* def);
// Starts the ending phase (a full frame longer than the ending length) and
// passes it on.
void EfxBeginEnding(EfxLibrary* library, EfxSlot* slot);
// The graphics system's frame counter: +2 each drawn frame.
uint32_t EfxFrameCounter(const EfxLibrary* library);
// The effect's model instance goes back to the model cache, or is released
// and freed when the cache does not hold it.
void EfxDropModelInstance(EfxLibrary* library, EfxObject* object);
// Frees the trail buffer of the index (0..127) and empties its entry.
void EfxFreeTrail(EfxLibrary* library, int32_t index);
// The object as a free slot holds it: cleared, with no group, serial, trail
// or time scales, before its first ground check.
void EfxResetObject(EfxObject* object);
