/*
 * Gives the six shared object pools their storage, value-initialised.
 */
#include "ui/ui_pools.h"

ObjectPool HeadPopupPool{};
ObjectPool MinimapIconPool{};
ObjectPool AniWinPool{};
ObjectPool ArgMarkerPool{};
ObjectPool HourZonePool{};
ObjectPool WindowPool{};
