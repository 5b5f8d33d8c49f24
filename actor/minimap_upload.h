// The minimap image's rotating textures.
#pragma once

class CTexMgr;
class GameMain;

// Writes the 512 x 512 image into the next of the three minimap textures,
// which becomes the one drawn.
void UploadRotatingTexture(GameMain* scene, CTexMgr* texMgr);
