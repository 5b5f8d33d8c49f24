/*
 * Records requested script events, each with its caller, in a fixed-size ring.
 */
#include "shell/event_queue.h"

#include "shell/game.h"
#include "shell/game_fields.h"
#include "shell/paths.h"

int32_t RequestEvent(CGame& game, const char* name, CArrangeBase* caller) {
  if (name == nullptr || game.gameState == 1 || game.gameState == 101) return 0;
  EventRing& ring = SceneFields(game).events;
  StrCopyTrunc(ring.names[ring.writeIndex], name, EventRing::kNameBytes);
  ring.callers[ring.writeIndex] = caller;
  // Wraps from kEntries - 1 to 0, so an entry is reused after a full turn.
  ring.writeIndex = (ring.writeIndex + 1) % EventRing::kEntries;
  return 1;
}

void RunEventQueue(CGame&) {}
