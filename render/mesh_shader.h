// The per-draw shader constants of meshes: for every mesh draw the vertex
// stage gets its matrices, cascade shadow matrices, colours, bone palette,
// light values and light direction, and the pixel stage its render flags,
// light colour, cascade split depths, point lights and textures (base
// texture, shadow map, second texture), filled from the game scene. Every
// block goes through the mesh object's cached buffers, so unchanged
// constants cost a comparison. Without a game scene (null) both callbacks
// draw with neutral values.
#pragma once

#include <cstdint>

class GameMain;
struct CpMCObj;
struct GraphicSystem;
struct MeshDrawContext;
struct MeshPartRecord;

// Pixel-stage constants and textures of a part.
void MeshShaderSetup(GameMain* scene, const MeshPartRecord* part);
// Vertex-stage constants and texture of a draw.
void MeshShaderSetupAlt(GameMain* scene, const MeshDrawContext* context);
// The two light registers from *reg on: the light values with their count,
// then the light colour; the normal and the alternate view (viewFlag
// non-zero) keep buffers of their own. Advances *reg by 2 and clears the
// light-change word.
void SetMeshLightConstants(int32_t viewFlag, int32_t stage, CpMCObj* mesh, GraphicSystem* gs, int32_t* reg);
// Makes the colour of every queued pass-4 draw white again, its alpha kept.
void ResetDrawListTint();
