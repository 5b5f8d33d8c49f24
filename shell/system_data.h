// The settings record stored as "systemdata.dat". Only the background-sound
// byte exists so far; the record grows here with the rest of its fields.
#pragma once

// Byte 35: music buffers are heard while the window is inactive (default on).
bool IsOption35On();
void SetOption35(bool on);
