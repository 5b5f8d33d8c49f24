// Bounding boxes of a loaded model grown for culling.
#pragma once

struct ModelNode;

// How far every box grows on each side.
constexpr float kModelBoundsMargin = 39.0f;

// Enlarges the box of every node of the model (m_bbox) and the box of every
// part of each node's mesh by kModelBoundsMargin on every side, in x, y and
// z; the fourth components stay. Nothing for null.
void InflateModelBounds(ModelNode* model);
