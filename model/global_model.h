// The program-wide model slot: one model the run function keeps from start
// to shut-down.
#pragma once

#include <cstdint>

struct ModelNode;

// Releases and frees the model in the slot, if any, and empties it. Returns 0.
int32_t ReleaseGlobalModel();
// Empties the slot without releasing. Returns 0.
int32_t ClearGlobalModel();
// The model in the slot, or null.
ModelNode* GetGlobalModel();
// The slot takes the model (an arena block the slot frees on release).
void SetGlobalModel(ModelNode* model);
