// What graphics reads from the program above it. Graphics never includes the
// game's headers: the program installs a host at start-up, and tests install
// a fake one.
#pragma once

#include <cstdint>

class GraphicsHost {
public:
  virtual ~GraphicsHost() = default;
  // A byte of the settings record, as stored (signed).
  virtual int8_t SettingsByte(uint32_t offset) const = 0;
};

// Null removes the host; without one every settings byte reads 0.
void SetGraphicsHost(GraphicsHost* host);
GraphicsHost* GetGraphicsHost();
// The settings byte through the host, or 0 without one.
int8_t HostSettingsByte(uint32_t offset);

// Settings bytes that graphics reads.
enum GraphicsSetting : uint32_t {
  kSettingWindowMode = 17,  // 0 windowed, 1 full screen, any other value borderless
  kSettingClipCursor = 44,  // keep the cursor inside the client area
};
