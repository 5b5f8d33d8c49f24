// The frame rate the display runs at, chosen in the settings. Game logic
// always advances in ticks of 1/30 second, whatever the frame rate.
#pragma once

// The frame-rate value from settings byte 10: 1 gives 60, 2 gives 120, 3
// gives 0 (unlimited), any other value 30.
void DecodeFrameRate();

bool IsFrameRateUnlimited();
bool IsFrameRate120();
bool IsFrameRate60();
bool IsFrameRate30();
