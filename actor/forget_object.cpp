// Forgetting an object: every pointer another object keeps to it is
// cleared before it goes.
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "effect/bounce_text.h"
#include "effect/efx_cont.h"
#include "effect/emotion_balloon.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "ui/enemy_gauge.h"
#include "ui/head_popup.h"

void CCharMgr::ForgetObject(CArrangeBase* object) {
  if (motion.target == object) motion.target = nullptr;
  if (motion.linked == object) motion.linked = nullptr;
  if (motion.parent == object) {
    motion.parent = nullptr;
    motion.parentNode = nullptr;
  }
  if (lastAttacker == object) lastAttacker = nullptr;
  if (aiTarget == object) aiTarget = nullptr;
  if (xform.lookTarget == object) {
    // The look point lies in the partner's head node.
    xform.lookTarget = nullptr;
    xform.partnerNode = nullptr;
    xform.lookPoint = nullptr;
  }
}

void ForgetObjectEverywhere(CArrangeBase* object) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* other = GetArrangeObject(i);
    if (!other->IsActive()) continue;
    if (CCharMgr* c = AsCharMgr(other)) c->ForgetObject(object);
  }
}

void DetachObjectEverywhere(CCharMgr* object) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (scene != nullptr && scene->camera.followChar == object) scene->camera.SetFollowPoint(nullptr, nullptr);
  if (scene != nullptr) scene->ShiftOwnerMarkers(object);
  if (game != nullptr) {
    // Effects may hold the object's time scale, the word after it, or the
    // object itself.
    game->DetachObjectFromEffects(&object->timeScale);
    game->DetachObjectFromEffects(&object->timeScale2);
    game->DetachObjectFromEffects(object);
  }
  if (scene != nullptr) {
    HeadPopupDetach(object);
    EnemyGaugeListRemove(&scene->enemyGauges, object);
    EmoBalloonRemove(&scene->balloons, object);
    // Its effect and sound emitters leave at the next flush.
    EfxContReleaseByOwner(object);
    PSEContReleaseByOwner(object);
    if (scene->fieldTouch.tapTarget == object) scene->fieldTouch.tapTarget = nullptr;
    if (scene->selectedTarget == object) scene->selectedTarget = nullptr;
    // The focus is read every tick: it must not outlive its object.
    if (scene->focusObject == object) scene->focusObject = nullptr;
    // A zoom on the object goes on to its ending without it.
    if (scene->camera.fovZoom.owner == object) scene->camera.fovZoom.owner = nullptr;
    if (scene->zoomTarget == object) {
      scene->zoomTarget = nullptr;
      scene->camera.ResetZoom();
    }
  }
  FreeAtariList(object);
  // Its parts outlive it and remove themselves once they have no parent;
  // the walk below passes over a part that is not active.
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* part = AsCharMgr(GetArrangeObject(i));
    if (part != nullptr && part != object && !part->IsActive() && part->motion.parent == object)
      part->ForgetObject(object);
  }
  ForgetObjectEverywhere(object);
  // Its status words stay where they were last seen until they are removed.
  ClearBounceTextOf(object);
  if (game != nullptr) {
    if (game->currentBoss == object) game->currentBoss = nullptr;
    if (game->thirdChar == object) game->thirdChar = nullptr;
  }
}
