// Menu layout tables for tests, fuzz seeds and the sample data: "TEX" rows,
// blocks from "[MENU]" to "[MENUEND]" and part rows whose cells are given by
// named column, laid out as a ".tbb" image through MakeTbb. Row 0 is a
// comment row unless the table is started bare.
//
//   MenuLayoutWriter w;
//   w.Tex("com", "system/menucom").Menu("TOP", "CCampMenu")
//    .Part("IMAGE", "bg", {{LayoutCol::kTexture, "com"}, {LayoutCol::kWidth, "32"}}).End();
//   dir.Write("lang/en/text/menudef.tbb", w.Image().Bytes());
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/table_writer.h"

// Columns of a part row.
namespace LayoutCol {
constexpr int kKeyword = 0;
constexpr int kName = 1;
constexpr int kTexture = 2;  // texture name; SUBMENU: block; TEXT, BELT: text
constexpr int kX = 3;
constexpr int kY = 4;
constexpr int kWidth = 5;  // TEXT: textBoxWidth
constexpr int kHeight = 6;  // TEXT: textStyle
constexpr int kU = 7;  // SUBMENU: cursor x; TEXT: textAlign; BELT: textX
constexpr int kV = 8;  // SUBMENU: cursor y; BELT: textY
constexpr int kTexWidth = 9;  // BELT: cut1X
constexpr int kTexHeight = 10;  // BELT: cut2X
constexpr int kAppear = 11;
constexpr int kInactive = 12;
constexpr int kFocusEffects = 13;  // WINDOW, BELT: fillColour
constexpr int kReadyEffects = 14;  // WINDOW: outlineWidth
constexpr int kRotation = 15;  // buttons, SUBMENU: partId; WINDOW: frame style; TEXT, BELT: textColour
constexpr int kHitLeft = 16;  // WINDOW: cut1X; TEXT, BELT: textSize
constexpr int kHitTop = 17;  // WINDOW: cut2X; TEXT, BELT: textScale
constexpr int kHitRight = 18;  // WINDOW: cut1Y; TEXT: textMaxWidth; BELT: textStyle
constexpr int kHitBottom = 19;  // WINDOW: cut2Y
constexpr int kTakeOver = 20;
constexpr int kAnchorX = 21;
constexpr int kAnchorY = 22;
constexpr int kBlend = 23;
constexpr int kPartValue = 24;
}  // namespace LayoutCol

class MenuLayoutWriter {
public:
  using Cells = std::vector<std::pair<int, std::string>>;

  // With a comment header in row 0 (bare: no row 0 of its own).
  explicit MenuLayoutWriter(bool bare = false) {
    if (!bare) rows_.push_back({"// menu layout"});
  }

  MenuLayoutWriter& Tex(const std::string& name, const std::string& path) { return Row({"TEX", name, path}); }
  MenuLayoutWriter& Menu(const std::string& name, const std::string& classKey = "", float left = -9999.0f,
                         float top = -9999.0f, float right = 9999.0f, float bottom = 9999.0f, int userWord = 0,
                         int focusEnabled = 0) {
    return Row({"[MENU]", name, classKey, Num(left), Num(top), Num(right), Num(bottom), std::to_string(userWord),
                std::to_string(focusEnabled)});
  }
  MenuLayoutWriter& End() { return Row({"[MENUEND]"}); }
  MenuLayoutWriter& Part(const std::string& keyword, const std::string& name, const Cells& cells = {}) {
    std::vector<std::string> row(25);
    row[LayoutCol::kKeyword] = keyword;
    row[LayoutCol::kName] = name;
    for (const auto& [column, text] : cells) {
      if (column >= static_cast<int>(row.size())) row.resize(static_cast<size_t>(column) + 1);
      row[static_cast<size_t>(column)] = text;
    }
    return Row(std::move(row));
  }
  MenuLayoutWriter& Row(std::vector<std::string> cells) {
    rows_.push_back(std::move(cells));
    return *this;
  }

  const TableRows& Rows() const { return rows_; }
  TbbImage Image() const { return MakeTbb(rows_); }

private:
  static std::string Num(float value) {
    std::string s = std::to_string(value);
    return s;
  }
  TableRows rows_;
};
