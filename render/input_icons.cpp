/*
 * Draws small icons for keys, mouse buttons and pad buttons, either directly or by looking up what
 * an action is bound to. A code is first turned into a cell of the 16 by 16 glyph sheet, where a
 * negative column means no glyph, and DrawCell then turns the cell into texture coordinates and a
 * sprite. Keys and mouse buttons without a glyph are written out as text instead, while pad
 * buttons without one draw nothing. The pad type is read from the system data on every draw, so a
 * changed setting takes effect with the next icon. The tables are constant and no state is kept
 * between calls.
 */
#include "render/input_icons.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/table/number.h"
#include "core/table/text_db.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/input/key_codes.h"
#include "render/text_renderer.h"
#include "render/tex_mgr_y.h"
#include "game/scene/game.h"
#include "shell/global.h"
#include "shell/system_data.h"

namespace {

using namespace platform::input;

constexpr int32_t kSheetCells = 16;
// The side of an icon at scale 1, in the units of the caller's x and y.
constexpr float kIconUnits = 16.0f;
// Name texts stand 2 units lower than an icon, at 14/16 of its height and
// 3/4 of the width.
constexpr int32_t kNameDrop = 2;
constexpr float kNameScale = 14.0f / 16.0f;
constexpr float kNameWidth = 0.75f;
constexpr size_t kNameBytes = 128;

constexpr int32_t kTextWheelUp = 574;
constexpr int32_t kTextWheelDown = 575;
constexpr int32_t kTextMouseButton = 576;
constexpr int32_t kFirstGlyphMouseButton = 3;  // 3, 4 and 5 have glyphs
constexpr int32_t kLastGlyphMouseButton = 5;

// Types 0 and 1 have glyph styles of their own and type 2 makes DrawActionIcon look up keys. Type
// 3 is drawn with style 2, as is any other value wherever a pad glyph is still asked for.
constexpr int32_t kPadTypeXInput = 0;
constexpr int32_t kPadTypeOther = 1;
constexpr int32_t kPadTypeKeyboard = 2;
constexpr int32_t kPadTypeStyle2 = 3;

constexpr int32_t kPadGlyphButtons = 60;
// Buttons 48 to 59 are pseudo buttons. Styles 0 and 1 have cells for them in the table, while
// style 2 must first resolve them to a real button.
constexpr int32_t kFirstAlias = 48;
constexpr int32_t kLastAlias = 59;
constexpr int32_t kMinimapPseudoButton = 57;
// Aliases that lead back into the pseudo buttons give up after this many
// steps: no glyph.
constexpr int32_t kAliasSteps = 12;

struct Cell {
  int8_t column, row;  // -1: no glyph
};
constexpr Cell kNone{-1, -1};

// One byte is enough for the code, as KeyCell accepts nothing above 211.
struct KeyGlyph {
  uint8_t code;
  Cell cell;
};

// KeyCell searches this from the top and takes the first match, so the order matters only if a
// code is listed twice. Different codes may share a cell, as both Enter keys and both slash keys
// do.
constexpr KeyGlyph kKeyCells[] = {
    // Row 0.
    {DIK_F1, {0, 0}}, {DIK_F2, {1, 0}}, {DIK_F3, {2, 0}}, {DIK_F4, {3, 0}}, {DIK_F5, {4, 0}}, {DIK_F6, {5, 0}},
    {DIK_F7, {6, 0}}, {DIK_F8, {7, 0}}, {DIK_F9, {8, 0}}, {DIK_1, {12, 0}}, {DIK_2, {13, 0}}, {DIK_3, {14, 0}},
    {DIK_4, {15, 0}},
    // Row 1.
    {DIK_5, {0, 1}}, {DIK_6, {1, 1}}, {DIK_7, {2, 1}}, {DIK_8, {3, 1}}, {DIK_9, {4, 1}}, {DIK_0, {5, 1}},
    {DIK_MINUS, {6, 1}}, {DIK_CIRCUMFLEX, {7, 1}}, {DIK_YEN, {8, 1}}, {DIK_HOME, {9, 1}}, {DIK_PRIOR, {10, 1}},
    {DIK_MULTIPLY, {12, 1}}, {DIK_SUBTRACT, {13, 1}}, {DIK_TAB, {14, 1}}, {DIK_Q, {15, 1}},
    // Row 2.
    {DIK_W, {0, 2}}, {DIK_E, {1, 2}}, {DIK_R, {2, 2}}, {DIK_T, {3, 2}}, {DIK_Y, {4, 2}}, {DIK_U, {5, 2}},
    {DIK_I, {6, 2}}, {DIK_O, {7, 2}}, {DIK_P, {8, 2}}, {DIK_AT, {9, 2}}, {DIK_LBRACKET, {10, 2}},
    {DIK_DELETE, {11, 2}}, {DIK_END, {12, 2}}, {DIK_NEXT, {13, 2}}, {DIK_NUMPAD7, {14, 2}}, {DIK_NUMPAD8, {15, 2}},
    // Row 3.
    {DIK_NUMPAD9, {0, 3}}, {DIK_ADD, {1, 3}}, {DIK_A, {3, 3}}, {DIK_S, {4, 3}}, {DIK_D, {5, 3}}, {DIK_F, {6, 3}},
    {DIK_G, {7, 3}}, {DIK_H, {8, 3}}, {DIK_J, {9, 3}}, {DIK_K, {10, 3}}, {DIK_L, {11, 3}},
    {DIK_SEMICOLON, {12, 3}}, {DIK_COLON, {13, 3}}, {DIK_RBRACKET, {14, 3}}, {DIK_NUMPAD4, {15, 3}},
    // Row 4.
    {DIK_NUMPAD5, {0, 4}}, {DIK_NUMPAD6, {1, 4}}, {DIK_LSHIFT, {2, 4}}, {DIK_Z, {3, 4}}, {DIK_X, {4, 4}},
    {DIK_C, {5, 4}}, {DIK_V, {6, 4}}, {DIK_B, {7, 4}}, {DIK_N, {8, 4}}, {DIK_M, {9, 4}}, {DIK_COMMA, {10, 4}},
    {DIK_PERIOD, {11, 4}}, {DIK_SLASH, {12, 4}}, {DIK_DIVIDE, {12, 4}}, {DIK_BACKSLASH, {13, 4}},
    {DIK_RSHIFT, {14, 4}}, {DIK_UP, {15, 4}},
    // Row 5.
    {DIK_NUMPAD1, {0, 5}}, {DIK_NUMPAD2, {1, 5}}, {DIK_NUMPAD3, {2, 5}}, {DIK_LCONTROL, {3, 5}},
    {DIK_LMENU, {4, 5}}, {DIK_RMENU, {6, 5}}, {DIK_RCONTROL, {7, 5}}, {DIK_LEFT, {8, 5}}, {DIK_DOWN, {9, 5}},
    {DIK_RIGHT, {10, 5}}, {DIK_NUMPAD0, {11, 5}}, {DIK_DECIMAL, {12, 5}},
    // Rows 8, 10 and 11.
    {DIK_RETURN, {0, 8}}, {DIK_NUMPADENTER, {0, 8}}, {DIK_BACK, {1, 8}}, {DIK_ESCAPE, {2, 8}},
    {DIK_SPACE, {0, 10}}, {DIK_INSERT, {0, 11}},
};
// KeyCell rejects higher codes before it searches, so an entry with a higher code would also need
// this limit raised.
constexpr int32_t kLastKeyCode = 211;

// Pad glyph styles 0 and 1 by button; style 2 up to button 47 (its pseudo
// buttons follow their aliases).
constexpr Cell kPadCells[3][kPadGlyphButtons] = {
    {{1, 6},  {2, 6},  {3, 6},  {4, 6},  {4, 8},  {6, 8},  {5, 9},  {3, 9},  {4, 9},  {6, 9},  {10, 9}, {8, 9},
     {9, 9},  {11, 9}, kNone,   {9, 7},  {10, 7}, {11, 7}, {12, 7}, {3, 8},  {5, 8},  {14, 7}, {13, 7}, {9, 0},
     {10, 0}, kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,
     kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,
     {11, 7}, {10, 7}, {12, 7}, {9, 7},  {3, 8},  {4, 8},  {5, 8},  {6, 8},  {13, 7}, {14, 7}, {9, 0},  {10, 0}},
    {{1, 6},  {2, 6},  {3, 6},  {4, 6},  {8, 6},  {10, 6}, {5, 9},  {3, 9},  {4, 9},  {6, 9},  {10, 9}, {8, 9},
     {9, 9},  {11, 9}, kNone,   {0, 6},  {14, 5}, {13, 5}, {15, 5}, {7, 6},  {9, 6},  {8, 6},  {10, 6}, {0, 9},
     {6, 6},  {9, 0},  {10, 0}, kNone,   {5, 6},  kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,
     kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,
     {0, 6},  {13, 5}, {15, 5}, {14, 5}, {7, 6},  {8, 6},  {9, 6},  {10, 6}, {6, 6},  {0, 9},  {9, 0},  {10, 0}},
    {{1, 6},  {2, 6},  {3, 6},  {4, 6},  {4, 8},  {6, 8},  {5, 9},  {3, 9},  {4, 9},  {6, 9},  {10, 9}, {8, 9},
     {9, 9},  {11, 9}, kNone,   {13, 6}, {14, 6}, {15, 6}, {0, 7},  {1, 7},  {2, 7},  {3, 7},  {4, 7},  {5, 7},
     {6, 7},  {7, 7},  {8, 7},  kNone,  kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,
     kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,
     kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone,   kNone},
};

// Indexed by the kind given to DrawPadIcon. Kinds 1 and 2 use the same cells as mouse buttons 3
// and 4.
constexpr Cell kPadIconCells[] = {{11, 6}, {7, 8}, {8, 8}};
constexpr int32_t kPadIconAliased = 3;
constexpr Cell kMouseCells[] = {{7, 8}, {8, 8}, {9, 8}};

bool CellCoordinates(Cell cell, float* u_left, float* u_right, float* v_top, float* v_bottom) {
  if (cell.column < 0) return false;
  *u_left = static_cast<float>(cell.column * 128) / 2048.0f;
  *u_right = *u_left + 1.0f / kSheetCells;
  *v_top = static_cast<float>(cell.row * 128) / 2048.0f;
  *v_bottom = *v_top + 1.0f / kSheetCells;
  return true;
}

Cell KeyCell(int32_t key_code) {
  if (key_code < 1 || key_code > kLastKeyCode) return kNone;
  for (const KeyGlyph& entry : kKeyCells)
    if (entry.code == key_code) return entry.cell;
  return kNone;
}

// The style indexes the table unchecked and must be 0, 1 or 2, which PadStyle and the fixed calls
// below ensure.
Cell PadCell(int32_t style, int32_t button) {
  if (style == 2) {
    for (int32_t step = 0; button >= kFirstAlias && button <= kLastAlias; ++step) {
      // There are 12 pseudo buttons, so a chain still among them after 12 lookups has visited one
      // twice and would go round for ever.
      if (step == kAliasSteps) return kNone;
      button = GetPadButtonAlias(button, 0);
    }
  }
  // Checked after the aliases, because a lookup may lead to a number outside the table.
  if (button < 0 || button >= kPadGlyphButtons) return kNone;
  return kPadCells[style][button];
}

int32_t PadType() { return GetSystemData().UByte(kSysPadType); }

// Glyph style of pad buttons drawn for the pad type: 0 and 1 their own,
// everything else style 2.
int32_t PadStyle(int32_t pad_type) { return pad_type == kPadTypeXInput || pad_type == kPadTypeOther ? pad_type : 2; }

void DrawCell(CGame& game, Cell cell, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
              uint32_t flags) {
  float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  // A missing texture manager, missing globals or an empty cell draws nothing and reports nothing,
  // so callers that must know test the cell beforehand.
  if (game.texMgr == nullptr || game.global == nullptr || !CellCoordinates(cell, &u0, &u1, &v0, &v1)) return;
  // The scale enlarges the icon to the right and downwards from x, y. At x 100 and scale 1.5, the
  // right edge is 124.
  const float side = kIconUnits * scale;
  game.texMgr->DrawSpriteExI(game.global->system_textures[kButtonGlyphSheet], x, y,
                             TruncSaturated(static_cast<float>(x) + side),
                             TruncSaturated(static_cast<float>(y) + side), u0, v0, u1, v1, 0.0f, alpha, 0.0f, colour,
                             flags);
}

// A key's or mouse button's name in place of a glyph.
void DrawName(CGame& game, const char* name, int32_t x, int32_t y, float alpha, float scale, uint32_t colour) {
  if (game.global == nullptr) return;
  char text[kNameBytes];
  // The name is passed as an argument and not as the format, so a percent sign in it stays plain
  // text. A null name becomes empty, and a longer one is cut to 127 bytes.
  std::snprintf(text, sizeof(text), "%s", name != nullptr ? name : "");
  DrawShadowText(&game.global->text, static_cast<float>(x), static_cast<float>(y) + kNameDrop, text, colour, 0.0f,
                 alpha, scale * kNameScale, kNameWidth, 0.0f);
}

// The text of a mouse button without a glyph. Its "%d" (the only format
// the text may hold) takes the number; a text with any other "%" is shown
// as it stands, so data never reaches a formatter.
void MouseButtonText(char* out, size_t size, int64_t number) {
  const char* text = GetText(kTextMouseButton);
  const char* percent = std::strchr(text, '%');
  // The order of the tests matters: the first rules out null before the others read through the
  // pointer. If the percent sign ends the text, percent[1] is the terminator, which fails the
  // second test. A doubled percent sign also lands here.
  if (percent == nullptr || percent[1] != 'd' || std::strchr(percent + 1, '%') != nullptr) {
    std::snprintf(out, size, "%s", text);
    return;
  }
  // The text is joined from three parts: what precedes the percent sign, the number, and what
  // follows the two characters of "%d". With number 4, "Button %d" becomes "Button 4".
  std::snprintf(out, size, "%.*s%lld%s", static_cast<int>(percent - text), text, static_cast<long long>(number),
                percent + 2);
}

}  // namespace

// False means that the key has no glyph, and the four outputs then keep their former values.
bool KeyGlyphCell(int32_t key_code, float* u_left, float* u_right, float* v_top, float* v_bottom) {
  return CellCoordinates(KeyCell(key_code), u_left, u_right, v_top, v_bottom);
}

// This and the next two fix the glyph style themselves, whatever pad type is set in the system
// data.
bool PadGlyphCell0(int32_t button, float* u_left, float* u_right, float* v_top, float* v_bottom) {
  return CellCoordinates(PadCell(0, button), u_left, u_right, v_top, v_bottom);
}

bool PadGlyphCell1(int32_t button, float* u_left, float* u_right, float* v_top, float* v_bottom) {
  return CellCoordinates(PadCell(1, button), u_left, u_right, v_top, v_bottom);
}

// Unlike the other two, this style resolves pseudo buttons through the current aliases, so its
// answer for 48 to 59 can change with them.
bool PadGlyphCell2(int32_t button, float* u_left, float* u_right, float* v_top, float* v_bottom) {
  return CellCoordinates(PadCell(2, button), u_left, u_right, v_top, v_bottom);
}

void DrawActionIcon(CGame& game, const char* action, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                    uint32_t flags) {
  // Looks at slot 0 and drops the result, so an action without a binding or a pad glyph simply
  // shows no icon.
  DrawBindingIcon(game, PadType() == kPadTypeKeyboard ? 0 : 1, 0, action, x, y, alpha, scale, colour, flags);
}

// Returns 1 when a binding led to an icon or a name and 0 when there was nothing to show, so a
// caller can try another slot or leave the space out. On the keyboard side a key binding is asked
// for first and a mouse binding second.
int32_t DrawBindingIcon(CGame& game, int32_t use_pad, int32_t slot, const char* action, int32_t x, int32_t y,
                        float alpha, float scale, uint32_t colour, uint32_t flags) {
  if (use_pad != 0) {
    uint32_t button = 0;
    if (!GetPadBinding(action, slot, &button, 0)) return 0;
    const Cell cell = PadCell(PadStyle(PadType()), static_cast<int32_t>(button));
    // The cell is tested here because DrawCell skips an empty one silently, and the caller would
    // then be told that something was drawn.
    if (cell.column < 0) return 0;
    DrawCell(game, cell, x, y, alpha, scale, colour, flags);
    return 1;
  }
  uint8_t kind = 0;
  uint32_t code = 0, mouse = 0;
  if (GetKeyBinding(action, slot, &kind, &code, 0)) {
    // An entry that is not of the key kind is looked up again as a mouse binding. If that fails,
    // its code is drawn as a key after all, so an entry that was found always ends in a draw call.
    if (kind != kBindKey && GetMouseBinding(action, slot, &mouse, 0))
      DrawMouseIcon(game, static_cast<int32_t>(mouse), x, y, alpha, scale, colour, flags);
    else
      DrawKeyIcon(game, static_cast<int32_t>(code), x, y, alpha, scale, colour, flags);
    return 1;
  }
  // Reached when the slot has no entry in the key lookup at all.
  if (!GetMouseBinding(action, slot, &mouse, 0)) return 0;
  DrawMouseIcon(game, static_cast<int32_t>(mouse), x, y, alpha, scale, colour, flags);
  return 1;
}

void DrawPadIcon(CGame& game, int32_t kind, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                 uint32_t flags) {
  // These kinds have fixed cells and look the same for every pad type.
  if (kind >= 0 && kind < kPadIconAliased) {
    DrawCell(game, kPadIconCells[kind], x, y, alpha, scale, colour, flags);
    return;
  }
  if (kind != kPadIconAliased) return;
  const int32_t pad_type = PadType();
  // The keyboard type and unknown values draw nothing here. PadStyle alone would have given them
  // style 2.
  if (pad_type != kPadTypeXInput && pad_type != kPadTypeOther && pad_type != kPadTypeStyle2) return;
  // The first alias step is made here for every style. With style 2, PadCell goes on resolving if
  // the result is itself a pseudo button.
  DrawCell(game, PadCell(PadStyle(pad_type), GetPadButtonAlias(kMinimapPseudoButton, 0)), x, y, alpha, scale, colour,
           flags);
}

bool DrawPadButtonIcon(CGame& game, int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                       uint32_t flags) {
  // There is no test for the keyboard type, so under it the button is drawn with style 2.
  const Cell cell = PadCell(PadStyle(PadType()), button);
  if (cell.column < 0) return false;
  DrawCell(game, cell, x, y, alpha, scale, colour, flags);
  return true;
}

bool DrawKeyIcon(CGame& game, int32_t key_code, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                 uint32_t flags) {
  const Cell cell = KeyCell(key_code);
  // The name stands in for a missing glyph, which is why this returns true in either case. The
  // flags apply to the sprite only, as DrawName takes none.
  if (cell.column >= 0)
    DrawCell(game, cell, x, y, alpha, scale, colour, flags);
  else
    DrawName(game, GetKeyNameText(static_cast<uint32_t>(key_code)), x, y, alpha, scale, colour);
  return true;
}

bool DrawMouseIcon(CGame& game, int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t flags) {
  // Buttons 3, 4 and 5 map to entries 0, 1 and 2 of the cell table, so the table must grow
  // together with the last-button constant.
  if (button >= kFirstGlyphMouseButton && button <= kLastGlyphMouseButton) {
    DrawCell(game, kMouseCells[button - kFirstGlyphMouseButton], x, y, alpha, scale, colour, flags);
    return true;
  }
  char text[kNameBytes];
  // The wheel directions arrive as button codes of their own and have fixed texts. Any other
  // button gets its number shown less 3, so button 7 reads as 4; the subtraction is done in 64
  // bits so that no button value can overflow.
  if (button == kMouseWheelUp || button == kMouseWheelDown)
    std::snprintf(text, sizeof(text), "%s", GetText(button == kMouseWheelUp ? kTextWheelUp : kTextWheelDown));
  else
    MouseButtonText(text, sizeof(text), int64_t{button} - kFirstGlyphMouseButton);
  DrawName(game, text, x, y, alpha, scale, colour);
  return true;
}
