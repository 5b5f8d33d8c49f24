// Colour pulses: a character's tint fades from one colour to another, holds
// and fades back, for hit flashes, glows and the colour commands of the
// scripts. Every character carries four (ColorFade, actor/char_mgr.h) and
// its update advances them each tick.
#pragma once

struct ColorFade;

// Advances the pulse's clock by the step (ticks) and sets its current
// colour: from colour A to colour B over the fade-in, B through the hold,
// back to A over the fade-out; once the clock has passed all three the
// neutral colour (white for a multiplying pulse, black for an adding one,
// whose alpha stays 0 throughout).
void UpdateColorFade(ColorFade* pulse, float step);
