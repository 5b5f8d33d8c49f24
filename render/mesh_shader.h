// The per-draw shader constants of meshes, filled from the game scene for
// every mesh draw. So far the entry points the model-draw hooks call; the
// constants come with the render passes. Without a game scene (null) both
// fall back to neutral values.
#pragma once

class GameMain;
struct MeshDrawContext;
struct MeshPartRecord;

// Pixel-stage constants and textures of a part.
void MeshShaderSetup(GameMain* scene, const MeshPartRecord* part);
// Vertex-stage constants and texture of a draw.
void MeshShaderSetupAlt(GameMain* scene, const MeshDrawContext* context);
