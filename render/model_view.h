// Model views: snapshots of a flat model's pose that can be drawn later,
// used for after-image trails.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"

struct ModelNode;
struct ModelViewEntry;

// Empty (no entries, no root) until built, and again once freed.
struct ModelView {
  Mat44 rootMatrix;
  ModelViewEntry* entries;
  ModelNode* root;
  int32_t count;
};

// Releases everything the view holds and empties it.
void FreeModelSubs(ModelView* view);
