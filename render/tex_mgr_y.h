// The program's texture manager: the game's side of the graphics layer's
// manager, of which the global object makes its one instance. It keeps the
// base operations as they are.
#pragma once

#include "graphics/texture/tex_mgr.h"

class CTexMgr_Y : public CTexMgr {};
