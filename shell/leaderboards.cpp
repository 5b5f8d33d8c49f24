/*
 * Creating does nothing and the readiness query always answers false.
 */
#include "shell/leaderboards.h"

void CLeaderboards::Create() {}

bool CLeaderboards::IsReady() { return false; }
