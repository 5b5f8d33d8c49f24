// Drop pieces put into the field while playing: a request is queued for
// the end of the frame and carried out by the deferred queue, which makes
// the piece in the object array. The game scene's live-piece count bounds
// how many pieces exist or wait to be made.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class GameMain;

// Pieces alive or queued at most.
constexpr int32_t kLiveDebrisMax = 128;

// The value of deferred kind 39, in the frame's scratch memory: the item
// the piece stands for (for money and orbs their item ids), where it
// starts, its kind word (0x10000 collectable, 0x40000 struck out of a
// group object) and the factor of its launch speed.
struct DropBlock {
  int32_t itemId;
  Vec4 position;
  uint32_t kindWord;
  float speedFactor;
};

// One more piece alive or queued; atomic, as pieces count down from their
// destructors.
void RaiseLiveDebrisCount(GameMain* scene);
// One piece fewer; atomic, and never below 0 however many pieces go.
void LowerLiveDebrisCount(GameMain* scene);
int32_t ReadLiveDebrisCount(const GameMain* scene);

// Deferred kind 39: makes the piece in the object array and launches it.
// When no piece can be made (the array filled up after the request, or no
// memory) the count raised for it is lowered again.
void CreateDropPiece(GameMain* scene, const DropBlock* block);

class CCharMgr;
struct MapRecord;

// Puts a monster of a group that comes back on free ground 7 to 17 units
// from the centre (the leader's position when null), between 45 degrees to
// one side of the leader's forward direction and 135 to the other. Placement
// kind 11 looks for ground under the water surface; any other positive kind
// wants a face of that material among the map's models under the spot. A
// spot inside a wall, out of sight of the centre or inside an exit area is
// not taken. 1 placed, 0 when ten tries found nothing.
int32_t PlaceNearLeader(CCharMgr* character, int32_t placement, MapRecord* map, const Vec4* centre);
