// Script events the game queues for the game scene to run.
#pragma once

#include <cstdint>

class CArrangeBase;
class CGame;

// Queues the event ("file:function" or a name of the map's scripts) with the
// object that asked; names longer than 31 characters are cut. 1 when taken;
// 0 while a map change is under way (game state 1 or 101).
int32_t RequestEvent(CGame& game, const char* name, CArrangeBase* caller);
// Starts the next queued event script when none runs and steps the running
// one. The scripts come with the event script system: nothing runs yet.
void RunEventQueue(CGame& game);
