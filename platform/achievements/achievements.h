// The achievements platform: the service the game reports achievements,
// statistics and leaderboard scores to. Only what start-up, the frame step and
// shut-down need so far: opening the service, pumping its callbacks once a
// frame and closing it.
#pragma once

namespace platform::achievements {

// Opens the service with the backend BackendName("achievements") names. False
// when it is not available; the game then ends at once.
bool Init();
// Closes the service; harmless when it is not open.
void Shutdown();
// Delivers the service's pending callbacks on the calling thread.
void RunCallbacks();

// The headless backend, for tests: whether Init succeeds (true until set).
void SetHeadlessInitResult(bool succeeds);
bool IsHeadlessOpen();

}  // namespace platform::achievements
