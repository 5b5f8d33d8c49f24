// The game scene's walks over the object array: the pre-update pass, the two
// ordered update passes in which an attached object always runs after its
// parent, the pass that applies the pushes gathered during a tick, the
// character draw pass and the removal of every loose piece.
#pragma once

#include <cstdint>

constexpr int32_t kUpdateCycleLimit = 500000;
// The second pass deals the objects into this many lists.
constexpr int32_t kUpdateLists = 6;

// Every object's frame flags cleared (virtual slot 8), in array order.
void PreUpdatePass();
// The ordered update (slot 5 with 0, the last-tick flag and the first-updates
// flag). 1.
int32_t UpdatePassA(int32_t lastTick, int32_t flag);
// The second ordered pass over six lists: the pose (slot 3 with the
// one-in-four flag), the ground follow (slot 20) and the post-update step. 1.
int32_t UpdatePassB();
// Adds every object's pending push to its external velocity under the
// object's spin lock and clears the push. 1.
int32_t ApplyPendingPushes();
// "DRAW_CHR": every enabled, unparked object and every loose piece draws
// (slot 6). 1.
int32_t DrawCharactersPass();
// Every active object draws (slot 6): the shadow pass queues their models.
void DrawObjects();
// Queues the deletion of every loose piece (debris and dropped items).
void ClearDebris();
