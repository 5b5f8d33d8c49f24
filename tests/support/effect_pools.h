// The effect pools the HUD popups, orbs, weather and emitters live in, made
// as the game object's resource load makes them and emptied at the end.
// Tests that post popups or orbs hold one for their duration.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "effect/effect_pools.h"
#include "effect/efx_cont.h"
#include "effect/weather.h"

class EffectPools {
public:
  EffectPools() {
    made_ = OrbSpritePool.Create(128, "CPSprite", kPoolBack) && NoticePool.Create(128, "CPSprite", kPoolBack) &&
            StrPopupPool.Create(8, "CStrPopup", kPoolBack) && ParticlePool.Create(512, "CPSystem", kPoolBack) &&
            EfxContPool.Create(8, "CEfxCont", kPoolBack) && PSEContPool.Create(16, "CPSECont", kPoolBack);
    EXPECT_TRUE(made_);
  }
  ~EffectPools() {
    PSystemResetAll();
    EfxContFreeAll();  // with their node arrays
    PSEContFreeAll();
    for (ObjectPool* pool : {&OrbSpritePool, &NoticePool, &StrPopupPool, &ParticlePool, &EfxContPool, &PSEContPool})
      pool->Clear();
  }
  EffectPools(const EffectPools&) = delete;
  EffectPools& operator=(const EffectPools&) = delete;

  bool Made() const { return made_; }

private:
  bool made_ = false;
};
