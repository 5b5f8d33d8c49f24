// Event-area and party-placement commands: event boxes, entry points and
// trigger volumes switched and reshaped, exits taken, event-NPC entries, and
// party characters placed, hidden, loaded and released around events.
#include <cmath>
#include <cstring>

#include "actor/actor_services.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "field/event_chr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/play_services.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/atode_revoke.h"
#include "shell/global.h"

namespace {

constexpr uint32_t kVolumeKinds = 0x7f00;   // trigger volumes
constexpr uint32_t kStateMapChange = 1;     // game state: a map change runs
constexpr float kExitDelayTicks = 12.0f;
constexpr int32_t kLoadedForEvent = 4;
// A member in this state is moved out of the way on release, while one in state kLoadedForEvent is
// deleted.
constexpr int32_t kKeptAway = 5;
constexpr float kAwayX = -100000.0f;
// The limit for counting as put away. kAwayX lies well beyond it, so a character moved there by
// the release command is passed over when the party is placed at an entry.
constexpr float kParkedX = -50000.0f;
constexpr int32_t kPlacedMembers = 3;
constexpr float kMemberStep = 0.5f;
// With kMemberStep this gives the offsets -2.0, -1.5 and -1.0 for members 0, 1 and 2.
constexpr float kFirstMemberOffset = -2.0f;
constexpr float kEntryRaise = 1.0f;
constexpr float kDropHeight = 5.0f;
constexpr float kDropDepth = -8.0f;
constexpr uint32_t kDropMask = 3;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kHideLeaderValue = 2;  // leader switch without effect

GameMain* Scene() { return GetGameMain(); }

// Every active trigger volume of the name.
template <class Visit>
void ForEachVolume(const char* name, Visit&& visit) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    // The null test must come first, since the kind and name are read from the object. The cast
    // comes last, so it is tried only on objects that already match. The loop does not stop at a
    // match: volumes sharing a name are all visited.
    if (object == nullptr || (object->kind & kVolumeKinds) == 0 || std::strcmp(object->name, name) != 0) continue;
    if (auto* volume = dynamic_cast<CEventChrMgr*>(object)) visit(*volume);
  }
}

const uint8_t* EventBoxHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = Scene())
    scene->evBox.SetEnabled(GetArgInt(args[0].value), static_cast<uint32_t>(GetArgInt(args[1].value)));
  return CommandDone(next, advance, context);
}

const uint8_t* EventBox2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = Scene())
    scene->evBox.SetEnabledByName(args[0].text, static_cast<uint32_t>(GetArgInt(args[1].value)));
  return CommandDone(next, advance, context);
}

const uint8_t* EventAreaEnableHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  // The script says whether the area is enabled, but the volume stores the opposite: argument 1
  // gives disabled 0, and argument 0 gives disabled 1.
  const uint32_t disabled = GetArgInt(args[1].value) == 0 ? 1 : 0;
  ForEachVolume(args[0].text, [&](CEventChrMgr& volume) { volume.disabled = disabled; });
  return CommandDone(next, advance, context);
}

const uint8_t* EntryOnHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = Scene()) {
    // A null entry means the index has no entry point, and the command then changes nothing. Any
    // nonzero argument is stored as 1.
    if (EntryPoint* entry = scene->entryPoints.GetEntry(GetArgInt(args[0].value)))
      entry->enabled = GetArgInt(args[1].value) != 0 ? 1 : 0;
  }
  return CommandDone(next, advance, context);
}

// Takes the exit at once: the map change's state, the exit stamped twelve
// ticks back, and no event queued before it starts. The index is stored as
// given; the map change reaches the record through EntBase::GetEntry.
const uint8_t* EntryHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  if (scene != nullptr && game != nullptr) {
    scene->ExitEntry = GetArgInt(args[0].value);
    SetFlag(static_cast<int32_t>(kGameStateFlag), kStateMapChange);
    // At clock 100 the stamp is 88, so time measured from the exit already reads twelve ticks in
    // this same frame.
    scene->ExitTime = game->GameTickClock() - kExitDelayTicks;
    // The guard holds the event semaphore to the end of the block, so the read position and the
    // pending count change together for other users of the same semaphore. Moving the read
    // position up to the write position empties the queue: waiting events are dropped, not carried
    // out.
    SemaGuard hold(game->eventSema);
    game->eventRead = game->eventWrite;
    game->eventPending = 0;
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SetEventParamHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  // The array starts at zero and the script fills only the first six values, from arguments 1 to
  // 6; if kShapeArgs is larger, the rest reach SetShape as 0.
  float shape[kShapeArgs] = {};
  for (int32_t k = 0; k < 6; ++k) shape[k] = GetArgFloat(args[1 + k].value);
  ForEachVolume(args[0].text, [&](CEventChrMgr& volume) { volume.SetShape(shape); });
  return CommandDone(next, advance, context);
}

const uint8_t* SetEventNPCHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = Scene();
  CCharMgr* c = scene != nullptr ? scene->FindCharByName(args[0].text, AsCharMgr(owner)) : nullptr;
  if (c != nullptr) {
    const int32_t condition = GetArgInt(args[1].value);
    // A condition of -1 is a request to clear all the cues of the character, and the other
    // arguments are not read. Because it is caught here, the -1 stored below can only come from a
    // condition of 0.
    if (condition == -1) {
      for (CCharMgr::BalloonCue& entry : c->BalloonCues) entry = {};
    } else {
      for (CCharMgr::BalloonCue& entry : c->BalloonCues) {
        // A conditionFlag of 0 marks a free entry, and the new cue goes into the first one found.
        // Equal cues are not merged, so sending the same one twice uses two entries; when none is
        // free, the new cue is dropped.
        if (entry.conditionFlag != 0) continue;
        // 0 means always, which must not read as a free entry.
        entry.conditionFlag = condition == 0 ? -1 : condition;
        entry.blockFlag = GetArgInt(args[2].value);
        entry.balloon = GetArgInt(args[3].value);
        break;
      }
    }
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SetArgInitPosHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  const Vec4 at{GetArgFloat(args[1].value), GetArgFloat(args[2].value), GetArgFloat(args[3].value), 0.0f};
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    // The loop goes on after a match, so characters sharing the name all receive the point. Only
    // placedPosition is written here; the current position is not touched.
    if (c != nullptr && std::strcmp(c->name, args[0].text) == 0) c->placedPosition = at;
  }
  return CommandDone(next, advance, context);
}

// The party just outside the entry point the leader stands in, three
// members 2.0, 1.5 and 1.0 back along it, each dropped to the ground.
void PlacePartyOutsideEntry(GameMain& scene) {
  CGame& game = *scene.game;
  CCharMgr* leader = game.ControlledCharacter;
  if (leader == nullptr) return;
  const Vec4 p = *leader->GetPos();
  const float r = leader->motion.mapCollisionSize;
  // The search reach grows with the leader's collision size: a size of 0.4 gives 0.5 and 1.2. If
  // the leader stands in no entry, GetEntry yields null and nobody is moved.
  const EntryPoint* e = scene.entryPoints.GetEntry(scene.entryPoints.HitTestRange(&p, r + 0.1f, 3.0f * r, 0));
  if (e == nullptr) return;
  // Since sin(pi - a) is sin(a) and cos(pi - a) is -cos(a), the vector below is -halfY times (sin,
  // cos) of the entry's angle. Angle 0 gives (0, -halfY), and a quarter turn gives (-halfY, 0).
  const float turn = kPi - e->angle;
  const Vec4 along{-e->halfY * std::sin(turn), e->halfY * std::cos(turn), 0.0f, 0.0f};
  Vec4 base{e->centre[0] + along.x, e->centre[1] + along.y, e->centre[2] + kEntryRaise, 0.0f};
  const float length = std::sqrt(along.x * along.x + along.y * along.y);
  // An entry with no depth has no direction. The zero vector avoids a division by zero, and the
  // members then all stand on the base point.
  const Vec4 dir = length > 0.0f ? Vec4{along.x / length, along.y / length, 0.0f, 0.0f} : Vec4{};
  for (int32_t k = 0; k < kPlacedMembers; ++k) {
    const int32_t member = scene.ActiveParty[k];
    // An unused or out-of-range slot is skipped, but k still counts it, so the members after it
    // keep their own offsets and a gap stays in the row.
    if (member < 0 || member >= kPcCount) continue;
    CCharMgr* c = game.partyChars.entries[member].character;
    if (c == nullptr || c->GetPos()->x < kParkedX) continue;
    // The offset is negative, so members stand from the base back towards the centre. With halfY 3
    // the base is 3 from the centre, and the three members stand 1.0, 1.5 and 2.0 from it on the
    // same side.
    const float back = kMemberStep * static_cast<float>(k) + kFirstMemberOffset;
    Vec4 point{base.x + dir.x * back, base.y + dir.y * back, base.z + kDropHeight, 0.0f};
    const Vec4 drop{0.0f, 0.0f, kDropDepth, 0.0f};
    Vec4 hit{};
    // The test runs from 5 above the base height to 3 below it, so ground somewhat higher or lower
    // than the entry is still found. Without a hit, the point keeps its raised height.
    if (scene.TestMapCollision(&point, &drop, &hit, nullptr, kDropMask, nullptr) != 0) point = hit;
    c->SetPosV(&point);
    // The ground point moves along with the position, so that it does not go on naming the place
    // the character has left.
    c->motion.lastGroundPoint = point;
    // All three headings take the entry's angle at once, leaving no difference between the drawn
    // heading, the saved one and the actual one.
    c->motion.yaw = c->motion.savedYaw = c->motion.drawYaw = e->angle;
    // Look and gesture state set before the move is cleared, so a placed character does not go on
    // with it at the new spot.
    c->xform.lookPoint = nullptr;
    c->xform.lookTarget = nullptr;
    c->xform.gestureTime = 0.0f;
    c->xform.gestureCycle = 0;
    c->xform.gestureRepeats = 0;
    if (c->kind == 1) {
      // This follows SetPosV, so whatever the reset reads of the position is already the new one.
      if (CPlayer* player = AsPlayer(c)) player->ResetFollowPoint();
    }
  }
  // The position is read again because the leader may be one of the members just placed; p still
  // holds where it stood before.
  const Vec4 at = *leader->GetPos();
  scene.camera.SetTargetPoint(at.x, at.y, at.z);
}

const uint8_t* SetPartyPosEntryOutHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                          StatementContext* context, ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = Scene(); scene != nullptr && scene->game != nullptr) PlacePartyOutsideEntry(*scene);
  return CommandDone(next, advance, context);
}

const uint8_t* ResetFollowPointHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                       ScriptArg*, CArrangeBase*) {
  GameMain* scene = Scene();
  for (int32_t s = 0; scene != nullptr && s < kActivePartySlots; ++s) {
    const int32_t member = scene->ActiveParty[s];
    if (member < 0 || member >= kPcCount) continue;
    if (CPlayer* player = AsPlayer(scene->game->partyChars.entries[member].character)) player->ResetFollowPoint();
  }
  return CommandDone(next, advance, context);
}

const uint8_t* ResetPartyPosHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = Scene()) scene->ResetPartyPositions(0);
  return CommandDone(next, advance, context);
}

const uint8_t* PartyChrHideHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  if (scene != nullptr && game != nullptr) {
    const int32_t i = game->FindPartyCharByName(args[0].text);
    // An unknown name gives an index outside this range and is ignored.
    if (i >= 0 && i < kPcCount) {
      // The mark is kept in the scene's member record, so it is set even when the member has no
      // character loaded.
      scene->members[i].hidden = 1;
      CCharMgr* c = game->partyChars.entries[i].character;
      // Only hiding the character under control pushes a leader switch; for other members the mark
      // is enough.
      if (c != nullptr && c == game->ControlledCharacter && game->global != nullptr)
        game->global->AtodePush(kAtodeLeaderSwitch, kHideLeaderValue, kAtodeNow);
    }
  }
  return CommandDone(next, advance, context);
}

const uint8_t* SetEventPartyChrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                       ScriptArg* args, CArrangeBase*) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  if (scene != nullptr && game != nullptr) {
    const int32_t i = game->FindPartyCharByName(args[0].text);
    // Only a member in state 0 is marked. Members in another state keep it, which matters because
    // the release command deletes the characters of those marked kLoadedForEvent. A script
    // therefore marks members first, then loads, and releases when the event is over.
    if (i >= 0 && i < kPcCount && scene->MemberState[i] == 0) scene->MemberState[i] = kLoadedForEvent;
  }
  return CommandDone(next, advance, context);
}

const uint8_t* LoadEventPartyChrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                        StatementContext* context, ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = Scene()) scene->LoadPartyCharacter(-1, 1);
  // The 0 makes the calling script wait for the next frame before its next statement, unlike the
  // other commands here that finish at once.
  return CommandDone(next, advance, context, 0);
}

const uint8_t* ReleaseEventPartyChrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                           StatementContext* context, ScriptArg*, CArrangeBase*) {
  GameMain* scene = Scene();
  CGame* game = GetGame();
  if (scene != nullptr && game != nullptr) {
    for (int32_t m = 0; m < kPcCount; ++m) {
      // A reference to the table entry, so that clearing it below clears the table and not a local
      // copy.
      CCharMgr*& slot = game->partyChars.entries[m].character;
      // This comes before the state test, so a member marked for an event whose character was not
      // loaded keeps its mark.
      if (slot == nullptr) continue;
      if (scene->MemberState[m] == kLoadedForEvent) {
        scene->MemberState[m] = 0;
        CCharMgr* c = slot;
        // The order matters: a delete already queued for this object is revoked first, or it would
        // run later on freed memory. Then references held elsewhere and the control pointer are
        // dropped, and only after that is the object deleted and its slot cleared.
        AtodeRevoke(static_cast<int32_t>(kAtodeDeleteObject), reinterpret_cast<uintptr_t>(c));
        DetachObjectEverywhere(c);
        if (game->ControlledCharacter == c) game->ControlledCharacter = nullptr;
        delete c;
        slot = nullptr;
      } else if (scene->MemberState[m] == kKeptAway) {
        // These characters stay loaded and keep their state; they are only moved far out along x,
        // past the limit that party placement checks.
        slot->SetPos(kAwayX, 0.0f, 0.0f);
      }
    }
    // Runs once after the loop, when all the characters to be released are already gone.
    scene->PurgeOrphanEffectSets();
  }
  return CommandDone(next, advance, context, 0);
}

}  // namespace

void InstallEventAreaCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &EventBoxHandler, {kEvEventBox});
  InstallHandler(table, &EventBox2Handler, {kEvEventBox2});
  InstallHandler(table, &EventAreaEnableHandler, {kEvEventAreaEnable});
  InstallHandler(table, &EntryOnHandler, {kEvEntryOn});
  InstallHandler(table, &EntryHandler, {kEvEntry});
  InstallHandler(table, &SetEventParamHandler, {kEvSetEventParam});
  InstallHandler(table, &SetEventNPCHandler, {kEvSetEventNPC});
  InstallHandler(table, &SetArgInitPosHandler, {kEvSetArgInitPos});
  InstallHandler(table, &SetPartyPosEntryOutHandler, {kEvSetPartyPosEntryOut});
  InstallHandler(table, &ResetFollowPointHandler, {kEvResetFollowPoint});
  InstallHandler(table, &ResetPartyPosHandler, {kEvResetPartyPos});
  InstallHandler(table, &PartyChrHideHandler, {kEvPartyChrHide});
  InstallHandler(table, &SetEventPartyChrHandler, {kEvSetEventPartyChr});
  InstallHandler(table, &LoadEventPartyChrHandler, {kEvLoadEventPartyChr});
  InstallHandler(table, &ReleaseEventPartyChrHandler, {kEvReleaseEventPartyChr});
}
