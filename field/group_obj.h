// Group objects: sets of map-model instances that block, hurt or can be cut
// as one. So far their pool, made once by the game object's resource load,
// and their release.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "shell/object_pool.h"

class CCharMgr;
struct EfxSlot;

extern ObjectPool GroupObjPool;  // "GroupObj"

// 1 when a character-sized box at the position touches an active group
// object's collision faces.
int32_t GroupObjHitTest(CCharMgr* character, const Vec4* position);
// A moving party character meets the parts of group objects.
void GroupObjContact(CCharMgr* character);
// The group objects' models, at the end of the map models' pass; they draw
// nothing yet.
void GroupObjDraw();
// Group objects react to an effect's hit; they do not react to effects yet.
void GroupObjRepel(EfxSlot* slot);

// What a prop group is built from: its three model paths first.
struct GroupBuildParams {
  char modelPaths[3][260];
  float stepX, stepY;
  int32_t mode;
  int32_t words[4];
  int32_t unset[2];
  float damage;
  int32_t pattern;
  int32_t cells;
};

struct GroupObj {
  void* subEntries;  // the member instances' block, an arena block or null
  int16_t gaugeGain;
  int16_t viewRange;  // 30 after Build; 120 for the arrangement's own groups

  // Takes the group's fields from the parameters. So far the gauge gain and
  // the view range; the models and parts come with the prop groups' work.
  int32_t Build(const GroupBuildParams& params, int32_t gain);

  // Frees the sub-entries; the object itself is the pool's to free.
  void Release();
};
