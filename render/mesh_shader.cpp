#include "render/mesh_shader.h"

void MeshShaderSetup(GameMain*, const MeshPartRecord*) {}
void MeshShaderSetupAlt(GameMain*, const MeshDrawContext*) {}
