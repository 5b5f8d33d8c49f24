// The pools of the window framework's objects, made once by the game
// object's resource load and emptied at its shut-down.
#pragma once

#include "game/scene/object_pool.h"

extern ObjectPool HeadPopupPool;    // "CBattlePopup": popups over heads
extern ObjectPool MinimapIconPool;  // "MMapPopup": minimap icons
extern ObjectPool AniWinPool;       // "CCAniWin": animated windows
extern ObjectPool ArgMarkerPool;    // "ArgMark": arrangement markers
extern ObjectPool HourZonePool;     // "EvTimeShift": hour zones
extern ObjectPool WindowPool;       // "KrCW": menu windows
