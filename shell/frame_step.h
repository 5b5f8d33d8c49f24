// The frame rate the display runs at, chosen in the settings. Game logic
// always advances in ticks of 1/30 second, whatever the frame rate.
#pragma once

// The frame-rate value from settings byte 10: 1 gives 60, 2 gives 120, 3
// gives 0 (unlimited), any other value 30.
void DecodeFrameRate();

// The tick step: 1.0 when the measured frame rate is 30 or less, else 30
// divided by it. Amounts given per tick of 1/30 second are multiplied by it
// where they are applied once per displayed frame.
double GetFrameStep();
// The frame rate the end of the last frame measured (0 before any).
void SetMeasuredFrameRate(float rate);

bool IsFrameRateUnlimited();
bool IsFrameRate120();
bool IsFrameRate60();
bool IsFrameRate30();
