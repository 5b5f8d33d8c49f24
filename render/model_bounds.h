// Bounding boxes of a loaded model grown for culling.
#pragma once

struct ModelNode;

// Enlarges the boxes of the model's nodes and meshes. So far a stand-in:
// the boxes stay as loaded.
void InflateModelBounds(ModelNode* model);
