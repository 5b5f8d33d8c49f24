// The game scene's hooks in the effect library, installed by the game
// object's resource load. So far their entry points; the hit dispatch, the
// sounds and the ground checks come with the game scene's update.
#pragma once

#include <cstdint>

struct EfxLibrary;
struct EfxSlot;
struct Vec4;

// Slot 0: the hit test of a node whose hit flag 0x1 is set.
int32_t EfxHookHitTest(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit);
// Slot 1: the hit of a node whose hit flags 0x2 or 0x4 are set.
int32_t EfxHookHit(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit);
// Slots 2 and 3: plays sound effect "SE_%03d" of the entry's count.
int32_t EfxHookSound(EfxSlot* slot, int32_t param, int32_t id, int32_t count);
int32_t EfxHook4(EfxSlot* slot, int32_t param, int32_t id, int32_t count);
int32_t EfxHook6(EfxSlot* slot, int32_t param, int32_t id, int32_t count);
int32_t EfxHook7(EfxSlot* slot, int32_t param, int32_t id, int32_t count);
// Slots 8 and 9: the node's draw pass by the ground under it.
int32_t EfxHook8(EfxSlot* slot, int32_t param, int32_t id, int32_t count);
// Slot 10: the node forgets a game object that goes away.
int32_t EfxHook10(EfxSlot* slot, void* reference);

// Fills the library's eleven slots with the hooks above (slot 5 stays empty).
void InstallEfxHooks(EfxLibrary* library);
