// Engine messages: work that must not happen in the middle of a frame,
// queued on the deferred-release queue under a code of 10 or more and
// carried out by EngineMessageProc after the scene's post-frame callback.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class GameMain;
struct ModelNode;

enum EngineMessage : uint32_t {
  kMsgDeleteObject = 10,   // a placed object
  kMsgReadRequest = 11,    // a read request of the "CAsyncMgr" registry
  kMsgLoadMap = 12,        // a 260-byte arrangement path, relative to the data folder
  kMsgUseSkill = 21,       // a skill id the character of the first party place uses
  kMsgTargetSight = 22,    // a "CTargetSight" marker
  kMsgRipple = 23,         // a "CRipple" water or touch ripple
  kMsgHeadPopup = 24,      // a "CBattlePopup" popup
  kMsgGroupObj = 25,       // a "GroupObj" group object
  kMsgOrbSprite = 26,      // a "CPSprite" gauge orb or sparkle
  kMsgFreeBlock = 27,      // an engine block
  kMsgStrPopup = 29,       // a "CStrPopup" status word
  kMsgNoticePopup = 30,    // a queued notice popup
  kMsgRefreshMember = 31,  // a member index; negative rebuilds the party
  kMsgSwitchLeader = 33,   // a LeaderSwitch value
  kMsgDropPiece = 39,      // a DropBlock (game/maps/spawn_object.h)
  kMsgReleaseModel = 40,   // a ModelReleaseBlock
  kMsgRefreshParty = 41,   // ignored value
  kMsgAwardExp = 42,       // an experience amount
  kMsgEfxCont = 43,        // a "CEfxCont" container
  kMsgPSECont = 44,        // a "CPSECont" timed sound emitter
  kMsgRebuildMinimap = 45, // ignored value
};

// Values of message 33.
enum LeaderSwitch : int32_t {
  kLeaderForward = 0,
  kLeaderAfterDeath = 1,  // the leader died: a member under its second halt timer may lead
  kLeaderQuiet = 2,       // no effect; the new leader's voice still plays
  kLeaderBackward = 4,
};

struct ModelReleaseBlock {
  ModelNode* model;
  uint32_t releaseTextures;  // 1 also releases the model's textures
};

// The deferred queue's callback for kinds 5 and above: carries out the
// message. Codes outside the table are ignored. Always 0.
int32_t EngineMessageProc(uint32_t code, uintptr_t value);

// What a leader switch did.
struct LeaderSwitchResult {
  int32_t changed;  // the controlled character changed
  int32_t effect;   // the switch effect started
  int32_t sound;    // the sound effect played, -1 none
};
// Message 33 on the scene.
LeaderSwitchResult SwitchPartyLeader(GameMain* scene, int32_t value);
// The sound a new leader of the character number (1 to 6) announces itself
// with, in the column 0 or 1; -1 for none.
int32_t LeaderSound(int32_t charNumber, int32_t column);

// The window message 45 draws the explored area in: the camera's look-at
// point, offset by the big-map origin while the big map is shown.
struct MinimapArea {
  int32_t x, y, a, b;
};
MinimapArea MinimapRebuildArea(GameMain* scene);
