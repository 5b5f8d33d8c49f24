#include "graphics/device/graphics_host.h"

namespace {

GraphicsHost* g_host = nullptr;

}  // namespace

void SetGraphicsHost(GraphicsHost* host) { g_host = host; }

GraphicsHost* GetGraphicsHost() { return g_host; }

int8_t HostSettingsByte(uint32_t offset) { return g_host != nullptr ? g_host->SettingsByte(offset) : 0; }
