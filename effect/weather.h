// Weather particles. So far the run function's texture load; the particles
// come with the effect system.
#pragma once

void WeatherLoadTextures();
