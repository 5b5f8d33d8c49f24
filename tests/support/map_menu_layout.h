// The map screen's window "MAPMENU" as a menu layout table: the tab bar
// (ids 153 and 154), the current place's name, the information panel with
// its frame of the given height, name, bar and list, the pin button pair,
// the exit (id 1) and decide (id 152) buttons with the exit's backing, and
// the two help texts.
#pragma once

#include <string>

#include "tests/support/menu_layout_writer.h"

inline MenuLayoutWriter MapMenuLayout(int frameHeight = 300) {
  namespace L = LayoutCol;
  const auto button = [](const char* x, const char* y, const char* id) {
    return MenuLayoutWriter::Cells{{L::kX, x},           {L::kY, y},           {L::kWidth, "80"}, {L::kHeight, "40"},
                                   {L::kRotation, id},   {L::kHitRight, "80"}, {L::kHitBottom, "40"}};
  };
  // TEXT: the text, then its size, scale and the width available to it.
  const auto text = [](const char* shown, const char* x, const char* y, const char* maxWidth) {
    return MenuLayoutWriter::Cells{{L::kTexture, shown}, {L::kX, x},           {L::kY, y},
                                   {L::kHitLeft, "24"},  {L::kHitTop, "1"},    {L::kHitRight, maxWidth}};
  };
  MenuLayoutWriter w;
  w.Menu("MAPMENU", "CMapMenu")
      .Part("SUBMENU", "TAB", {{L::kTexture, "MAPTABS"}, {L::kX, "20"}, {L::kY, "20"}})
      .Part("TEXT", "NOWPOSNAME", text("", "40", "80", "200"))
      .Part("SUBMENU", "MATWND", {{L::kTexture, "MAPMATWND"}, {L::kX, "680"}, {L::kY, "100"}})
      .Part("SUBMENU", "SETOBJPTBTN", {{L::kTexture, "MAPPINBTN"}, {L::kX, "20"}, {L::kY, "460"}})
      .Part("BUTTON", "EXITBTN", button("860", "460", "1"))
      .Part("IMAGE", "EXITBACK", {{L::kX, "850"}, {L::kY, "450"}, {L::kWidth, "100"}, {L::kHeight, "60"}})
      .Part("BUTTON", "DECIDEBTN", button("760", "460", "152"))
      .Part("TEXT", "LAYERHELP", text("layers", "300", "500", "0"))
      .Part("TEXT", "WARPHELP", text("warp", "300", "500", "0"))
      .End()
      .Menu("MAPTABS", "CDiaryTab")
      .Part("BUTTON", "MAPTAB", button("0", "0", "153"))
      .Part("BUTTON", "WARPTAB", button("90", "0", "154"))
      .End()
      .Menu("MAPMATWND", "CMapMatWnd")
      .Part("WINDOW", "WINDOW", {{L::kWidth, "260"}, {L::kHeight, std::to_string(frameHeight)}})
      .Part("TEXT", "POSNAME", text("", "8", "8", "200"))
      .Part("IMAGE", "POSNAMEBAR", {{L::kX, "8"}, {L::kY, "36"}, {L::kWidth, "240"}, {L::kHeight, "2"}})
      .Part("SUBMENU", "MATLIST", {{L::kTexture, "MAPMATLIST"}, {L::kX, "8"}})
      .End()
      .Menu("MAPMATLIST", "CMapMatList")
      .End()
      .Menu("MAPPINBTN", "CMapSetObjPtBtn")
      .Part("BUTTON", "SETBTN", button("0", "0", "0"))
      .Part("TEXT", "SETTEXT", text("set", "10", "10", "0"))
      .Part("BUTTON", "RELEASEBTN", button("0", "0", "0"))
      .Part("TEXT", "RELEASETEXT", text("release", "10", "10", "0"))
      .End();
  return w;
}
