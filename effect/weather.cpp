#include "effect/weather.h"

void WeatherLoadTextures() {}
