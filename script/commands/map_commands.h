// Pieces of the map and object commands that are worth naming on their own.
#pragma once

#include <cstdint>

struct ModelNode;

// Whether the clip playing at the time (the node's own clock when it has
// one) on the node's motion controllers is the named one.
bool NodePlaysMotion(const ModelNode* node, const char* name, float time);
// Whether every motion controller of the node holds the named clip at the
// queue position (a node without controllers holds it trivially).
bool NodeQueuesMotion(const ModelNode* node, const char* name, int32_t position);
// A gathering point's rare chance in percent: 0 stays 0; else the percent
// (at most 100) plus min(bonus x c / 50, bonus x (100 - c) / 100), each
// division truncating.
int32_t GatherRareChance(int32_t percent, int32_t bonus);
