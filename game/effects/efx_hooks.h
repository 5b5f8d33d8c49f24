// The game scene's hooks in the effect library, installed by the game
// object's resource load: hits, timed sounds and game events, homing, the
// ground check and forgetting a deleted object. Each that needs the game
// scene does nothing and returns 0 while there is none.
#pragma once

#include <cstdint>

struct EfxLibrary;
struct EfxSlot;
struct Vec4;

// Slot 0: a node's hit window with hit flag 0x1 (characters); slot 1 with
// hit flags 0x2 or 0x4 (the map). Non-zero: the node hit.
int32_t EfxHookHitChars(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit);
int32_t EfxHookHitMap(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit);
// Slots 2 and 3: sound "SE_%03d" of the number by the header script's
// definitions; kind 1 at the effect, kind 2 flat, others nothing. 1, or 0
// without the scene or a live effect.
int32_t EfxHookSound(EfxSlot* slot, int32_t ignored, int32_t kind, int32_t number);
// Slot 4: a timed game event (GameMain::EffectEventProc).
int32_t EfxHookEvent(EfxSlot* slot, int32_t kind, int32_t b, int32_t c);
// Slots 6 and 7: one homing step, in three dimensions or flat.
int32_t EfxHookHoming(EfxSlot* slot, int32_t, int32_t, int32_t);
int32_t EfxHookHomingFlat(EfxSlot* slot, int32_t, int32_t, int32_t);
// Slots 8 (periodic 1) and 9 (0, the first check): whether the effect is
// above the ground, in its ground byte. Effects outside draw list 0 are
// never checked; the periodic check runs on every fourth tick. 0.
int32_t EfxHookGroundCheck(EfxSlot* slot, int32_t periodic, int32_t, int32_t);
// Slot 10: the object is going; the effect lets go of it as attacker
// (with its attachments) and as homing target.
int32_t EfxHookForget(EfxSlot* slot, void* object);

// Fills the library's eleven slots with the hooks above (slot 5 stays empty).
void InstallEfxHooks(EfxLibrary* library);
