// Which nodes cast and receive shadows, by their light-kind bits, their
// names and the shadow mode of the settings.
#pragma once

struct ModelNode;

// Settings byte of the shadow mode (0 off, 1 map nodes receive, 2 full).
constexpr unsigned kSettingShadowMode = 28;

void ApplyNodeShadowFlags(ModelNode* node);
// The root, its direct children and every drawn node of its flat list.
void ApplyModelShadowFlags(ModelNode* root);
