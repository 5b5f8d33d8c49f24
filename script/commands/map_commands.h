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
