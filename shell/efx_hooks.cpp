/*
 * Gives the effect library callbacks that ignore their arguments and return 0. InstallEfxHooks
 * writes them into the library's own table, so the library must exist before the call.
 */
#include "shell/efx_hooks.h"

#include "effect/efx_library.h"

int32_t EfxHookHitTest(float, float, float, float, EfxSlot*, Vec4*) { return 0; }
int32_t EfxHookHit(float, float, float, float, EfxSlot*, Vec4*) { return 0; }
int32_t EfxHookSound(EfxSlot*, int32_t, int32_t, int32_t) { return 0; }
int32_t EfxHook4(EfxSlot*, int32_t, int32_t, int32_t) { return 0; }
int32_t EfxHook6(EfxSlot*, int32_t, int32_t, int32_t) { return 0; }
int32_t EfxHook7(EfxSlot*, int32_t, int32_t, int32_t) { return 0; }
int32_t EfxHook8(EfxSlot*, int32_t, int32_t, int32_t) { return 0; }
int32_t EfxHook10(EfxSlot*, void*) { return 0; }

void InstallEfxHooks(EfxLibrary* library) {
  EfxHookTable& hooks = library->hooks;
  hooks.hit_test_a = EfxHookHitTest;
  hooks.hit_test_b = EfxHookHit;
  hooks.frame_sound = EfxHookSound;
  // Both sound entries share one function, as the two ground checks do below, so a change to it
  // affects both.
  hooks.end_sound = EfxHookSound;
  hooks.tick_event_a = EfxHook4;
  // Written as null so that no earlier pointer stays in this entry after the install.
  hooks.tick_event_b = nullptr;
  hooks.owner_tick_a = EfxHook6;
  hooks.owner_tick_b = EfxHook7;
  hooks.ground_check = EfxHook8;
  hooks.first_ground_check = EfxHook8;
  hooks.forget_reference = EfxHook10;
}
