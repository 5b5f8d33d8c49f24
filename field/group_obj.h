// Group objects: many small identical props of a map (grass, bushes, rocks,
// crates) kept as instances of up to three models, in parts. Instances
// block or hurt characters that walk into them and are cut by attacks, by
// walking through them or by script commands.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "game/scene/object_pool.h"

class CCharMgr;
class GameMain;
struct EfxSlot;
struct ModelNode;

extern ObjectPool GroupObjPool;  // "GroupObj", 64 entries

// 1 when a character standing at the position would touch a live instance
// that blocks.
int32_t GroupObjHitTest(CCharMgr* character, const Vec4* position);
// A moving party character meets the first live instance in its box: a
// blocking one hurts it, a cuttable one is cut. 1 when one was touched.
int32_t GroupObjContact(CCharMgr* character);
// The group objects' models, at the end of the map models' pass: every
// live instance of a faded-in part, in the scene's map-object colour.
void GroupObjDraw();
// The scene's map-object colour as the group models are drawn in.
Vec4 GroupObjColour(const GameMain& scene);
// An attack effect touching instances cuts them, or bounces a party owner
// off a group its attack cannot cut.
void GroupObjRepel(EfxSlot* slot);
// Cuts every live instance near the point (a box around each instance with
// the box test, else the radius); with solidOnly only those of solid groups
// of mode 1. Nothing drops and no flag is set.
void GroupObjDamage(const Vec4* point, float radius, int32_t withEffects, int32_t solidOnly, int32_t boxTest);
// One tick: part fades by the camera's look-at point, hit cooldowns, and
// the models' clocks of visible groups.
void GroupObjUpdate(float tickStep);
// Hands every group object, last first, to the deferred release, which
// releases it and gives it back to the pool.
void GroupObjReleaseAll();
// The first group whose first model carries the name, or null.
struct GroupObj* FindGroupObj(const char* name);

// What a prop group is built from: its three model paths first.
struct GroupBuildParams {
  char modelPaths[3][260];
  float stepX, stepY;
  int32_t mode;
  int32_t words[4];  // pass item, hit mask, cut effect, cut sound
  int32_t hitWords[2];  // hit effect, hit sound
  float damage;
  int32_t pattern;
  int32_t cells;
};

struct GroupInstance {
  Vec4 position;
  int16_t variant;  // 0..2, the model
  int16_t alive;    // 0 cut or never placed
};

struct GroupPart {
  Vec4 minCorner, maxCorner;
  float fade;  // 0..1; instances are drawn only while above 0
  GroupInstance* instances;  // "grpobjun", a registered block
  int32_t instanceCount;     // 0 marks a free part
  int32_t cutFlag;           // above 0: set to 1 by cutting; no instances while set
  int16_t minDrops, maxDrops;
  int16_t hitsToCut;    // shared by the part's instances
  int16_t hitCooldown;  // ticks during which attacks are ignored
  int16_t normalItem, normalChance;  // per mille; item below 0 none
  int16_t rareItem, rareChance;
};

struct GroupObj {
  GroupPart* parts;  // "grpobjsub", a registered block
  float contactDamage;  // percent of the maximum HP; negative none
  int32_t partCount;
  float instanceWidth, instanceDepth;
  uint32_t hitMask;  // not 0: only attacks sharing a bit cut
  int32_t cutEffect, hitEffect;
  int16_t gaugeGain, passItem, cutSound, hitSound;
  int16_t mode;   // 0 and 2 cuttable, 1 solid, others inert
  int16_t solid;  // 0: never blocks movement
  int16_t viewRange;  // 30 after Build; 120 for the arrangement's own groups
  ModelNode* models[3];  // "grpobjn1"
  float modelTimes[3];

  // Everything empty, pass item and effects none, the model clocks at
  // random values 0..999.
  GroupObj();

  // Takes the group's fields from the parameters and loads its models;
  // model paths must stay inside the data folder. 1.
  int32_t Build(const GroupBuildParams& params, int32_t gain);
  // n more zeroed parts; the instance arrays keep their registrations.
  void GrowParts(int32_t n);
  // The first part without instances, -1 when none.
  int32_t FindFreePart() const;
  void SetPart(int32_t index, const Vec4& minCorner, const Vec4& maxCorner, int32_t instanceCount, int32_t cutFlag,
               int16_t minDrops, int16_t maxDrops, int16_t normalItem, int16_t normalChance, int16_t rareItem,
               int16_t rareChance, int32_t maskFlag, int16_t hitsToCut);
  // Places a live instance unless the part's cut flag is already set.
  void SetInstance(int32_t part, int32_t index, const Vec4& position, int16_t variant);
  // Frees the instance arrays, the parts and the models; the object itself
  // is the pool's to free.
  void Release();
};
