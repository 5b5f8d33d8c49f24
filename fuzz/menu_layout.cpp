// The menu layout table: a ".tbb" image from memory through MenuLayout::Load
// (with its definitions file), then every block built by the window factory
// and destroyed; the windows and the layout give back all they took.
//
// Input: the table's bytes and the definitions file, as parts.
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/table_world.h"
#include "game/scene/object_pool.h"
#include "shell/paths.h"
#include "tests/support/menu_layout_writer.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_pool.h"

void FuzzSetUp() {
  SetUpTableWorld();
  GetPathRing().SetBaseFolder(std::string(kFuzzFolder, sizeof kFuzzFolder - 2).c_str());
  WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  namespace L = LayoutCol;
  const std::string header = "#define FX_FADE 1\r\n#define STYLE_9 2\r\n";
  MenuLayoutWriter w;
  w.Tex("com", "system/menucom").Tex("mt", "menu/menu_mt5");
  w.Menu("TOP", "CCampMenu", 0, 0, 960, 540, 1, 1)
      .Part("IMAGE", "bg", {{L::kTexture, "com"}, {L::kWidth, "32"}, {L::kTexWidth, "32"}, {L::kRotation, "90"}})
      .Part("SUBMENU", "list", {{L::kTexture, "LIST"}, {L::kRotation, "3"}})
      .Part("SUBMENU", "none", {{L::kTexture, "MISSING"}})
      .Part("WINDOW", "frame", {{L::kRotation, "STYLE_9"}, {L::kFocusEffects, "80FFFFFF"}})
      .Part("TEXT", "caption", {{L::kTexture, "#2CHello"}, {16, "16"}, {17, "1"}})
      .Part("BELT", "band", {{L::kTexture, "Band"}, {L::kAppear, "FX_FADE"}})
      .Part("BUTTON", "ok", {{L::kRotation, "1"}})
      .Part("SELECTBUTTON", "pick", {{L::kTexture, "mt"}})
      .Part("ODD", "odd")
      .End();
  w.Menu("LIST", "CDiaryListMenu").Part("SUBMENU", "back", {{L::kTexture, "TOP"}}).Part("IMAGE", "row");
  seeds.Add(FuzzJoin({AsText(w.Image().Bytes()), header}));
  MenuLayoutWriter bare(true);
  bare.Menu("R0").Part("IMAGE", "x").End().Tex("t", "a").Menu("S").Part("SUBMENU", "self", {{L::kTexture, "S"}});
  seeds.Add(FuzzJoin({AsText(bare.Image().Bytes()), ""}));
}

// FuzzFile names its file below kFuzzFolder, where the ring's paths already
// lie.
std::string BelowFuzzFolder(const char* path) { return std::string(path).substr(sizeof kFuzzFolder - 1); }

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
  const FuzzFile table(BelowFuzzFolder(GetPathRing().MakeLangPath("text/menudef.tbb")), parts[0]);
  const FuzzFile header(BelowFuzzFolder(GetPathRing().MakeLangPath("script/inccc.scp")), parts[1]);
  MenuLayout layout{};
  layout.Load(GetPathRing().MakeLangPath("text/menudef.csv"), nullptr, nullptr);
  for (int32_t i = 0; i < layout.windowCount; ++i) {
    CKrQuiWindowBase* window = CreateMenuWindow(&layout, layout.windows[i].name, 0.0f, 0.0f, nullptr, nullptr);
    FuzzCheck(window != nullptr || WindowPoolCount() == kWindowPoolCapacity, "a block that builds no window");
    WindowDestroyAll();
    FuzzCheck(WindowPoolCount() == 0, "windows left in the pool");
  }
  layout.Release();
}
