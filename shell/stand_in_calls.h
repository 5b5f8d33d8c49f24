// The services the game scene's tick calls before their own work is built
// have least bodies that note each call here, with the last call's first
// four numbers, so that the scene's tests can see what a tick asked for.
// A service that gets its real body stops noting.
#pragma once

#include <cstdint>

void NoteStandInCall(const char* name, float a = 0.0f, float b = 0.0f, float c = 0.0f, float d = 0.0f);
// Calls of the name since the last reset.
int32_t StandInCalls(const char* name);
// The numbers of the name's last call; zeros when it was not called.
const float* StandInArgs(const char* name);
void ResetStandInCalls();
// The names noted since the last reset, in call order (the first 1024).
int32_t StandInCallCount();
const char* StandInCallAt(int32_t index);
