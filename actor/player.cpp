#include "actor/player.h"

#include <numbers>

#include "core/table/number.h"
#include "core/memory/mem_alloc.h"

CPlayer::CPlayer() {
  motion.turnSpeed = 0.75f;
  motion.currentSpeed = 0.0f;
  motion.acceleration = 0.01f;
  motion.deceleration = 0.01f;
  motion.maxSpeed = 0.05f;
  randomPhase = RandFloat() * 2.0f * std::numbers::pi_v<float>;
}

CPlayer::~CPlayer() {
  for (FollowTrail* node = trail.next; node != nullptr;) {
    FollowTrail* next = node->next;
    MemFree(node);
    node = next;
  }
  trail.next = nullptr;
  FreeAfterimages();
}

void CPlayer::FreeAfterimages() {
  for (ModelView& view : afterimages) FreeModelSubs(&view);
}
