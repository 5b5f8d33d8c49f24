// Tagged text: Shift-JIS text with "#" sequences read as it is drawn.
//
// A tag is "#", then digits (the tag number k, 0 without digits) and minus
// signs in any order, then one letter:
//   #kC  colour k of the table (0 outside 0..10); 8 adds a black outline,
//        9 a white one
//   #kc  colour from the digits of k: hundreds red, tens green, units blue,
//        each in ninths
//   #kE  outline: 1 black, 2 white, else none
//   #kR  the next run is ruby over the last k bytes of base text; 0 ends it
//   #kr  rune font: 0 off, 2 with capitals drawn small, else on
//   #ki  slant on (half the size); #kn slant off
//   #kS  size x k / 14 (also for characters already pending); in English a k
//        above 14 makes the call's later line steps 10 pixels shorter
//   #kI  inline image k; #ks inline image k + 10000 (the renderer's hook)
//   #kP, #kB  input icon k at twice the icon size; #kA at the icon size
//   #kX, #kY  the next input icon moves by the signed k
//   #kF, #kD  end the run; #kW, #kV, #kf, #kM, #kp  read by the message code
// Any other letter (also a second "#") draws "*" in place of the run read
// before it. A line feed, or a backslash and "n", breaks the line.
//
// Text is handed to the font in runs, not by character: a run ends only at a
// line break, at a tag that changes the drawing, at the end, or when the run
// buffer is full.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/table/number.h"
#include "game/scene/game.h"
#include "graphics/device/graphics_host.h"
#include "input/input_mgr.h"
#include "render/font2.h"
#include "render/input_icons.h"
#include "render/text_encoding.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/system_data.h"

namespace {

constexpr uint32_t kTagColours[] = {0xFFFFFFFF, 0xFFFFFFAA, 0xFFFFAA00, 0xFFFF7700, 0xFF77FF77, 0xFF777777,
                                    0xFFFF77FF, 0xFFAFBFFF, 0xFFAFBFFF, 0xFF3F3FCF, 0xFFD9BB5D};
constexpr int32_t kTagColourCount = 11;
constexpr int32_t kBlackOutlineColour = 8;
constexpr int32_t kWhiteOutlineColour = 9;
constexpr int32_t kBlackOutline = 1;
constexpr int32_t kWhiteOutline = 2;
constexpr int32_t kDigitColour = -1;  // the colour index of #kc

// A run holds 255 bytes and its terminator.
constexpr size_t kRunBytes = 256;
constexpr size_t kRunRoom = kRunBytes - 1;

constexpr float kRubyScale = 0.65f;
constexpr float kRubyFloor = 9.5f;
constexpr float kNoRubyGap = 2.0f;
constexpr float kFullWidth = 16.0f;
constexpr float kRuneStep = 0.7f;
// #kS scales the size by k in fourteenths; above 14 an English text steps
// its lines this much closer.
constexpr float kSizeSteps = 14.0f;
constexpr int32_t kTightLines = 10;
constexpr int32_t kSheetImageBase = 10000;
constexpr float kSmallIcon = 1.0f;
constexpr float kLargeIcon = 2.0f;
constexpr int32_t kPadTypeKeyboard = 2;

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t Add(int32_t a, int64_t b) { return Clamp32(int64_t{a} + b); }
int32_t RoundAway(float v) { return TruncSaturated(v >= 0.0f ? v + 0.5f : v - 0.5f); }
// Half, rounded down.
int32_t Half(int32_t v) { return static_cast<int32_t>(v >= 0 ? v / 2 : -((1 - int64_t{v}) / 2)); }

// max(9.5, 0.65 x size): the ruby size, and the gap above a line that keeps
// room for it.
float RubySize(int32_t size) { return std::max(kRubyFloor, kRubyScale * static_cast<float>(size)); }
int32_t ScaledSize(int32_t k, int32_t size) {
  return TruncSaturated(static_cast<float>(k) / kSizeSteps * static_cast<float>(size));
}
int32_t RuneAdvance(const TextRenderer& text, size_t length, int32_t size, float xscale) {
  if (text.rune_font < 0) return 0;
  return TruncSaturated(static_cast<float>(length) * static_cast<float>(size) / kFullWidth * kFullWidth * xscale *
                        kRuneStep);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
int32_t AppendDigit(int32_t k, uint8_t c) { return Clamp32(int64_t{k} * 10 + (c - '0')); }

// A line feed, or a backslash before an "n" (which the caller skips).
int32_t LineBreakBytes(const uint8_t* at) {
  if (at[0] == '\n') return 1;
  return at[0] == '\\' && at[1] == 'n' ? 2 : 0;
}

// The characters read since the last flush.
class Run {
public:
  bool Empty() const { return length_ == 0; }
  size_t Length() const { return length_; }
  const char* Text() const { return text_; }
  bool HasRoom(size_t bytes) const { return length_ + bytes <= kRunRoom; }
  void Append(const uint8_t* bytes, size_t count) {
    std::memcpy(text_ + length_, bytes, count);
    length_ += count;
    text_[length_] = '\0';
  }
  void Clear() {
    length_ = 0;
    text_[0] = '\0';
  }

private:
  char text_[kRunBytes] = {};
  size_t length_ = 0;
};

struct ActionIcon {
  int32_t code;
  const char* action;
};
constexpr ActionIcon kActionIcons[] = {
    {0, "Enter"},          {1, "Back"},           {3, "Information2"},   {4, "Information1"},  {8, "PageR"},
    {9, "PageL"},          {10, "Minimap"},       {103, "Action"},       {104, "SkillTrg"},    {105, "SkillTrgUp"},
    {106, "SkillTrgDown"}, {107, "SkillTrgLeft"}, {108, "SkillTrgRight"}, {109, "ZoomIn"},     {110, "ZoomOut"},
    {112, "Avoid"},        {116, "Guard"},
};
constexpr int32_t kPadIconMinimap = 115;

// Codes 111, 113, 114 and 115 are the pad icons of kinds 0 to 3.
int32_t PadIconKind(int32_t code) {
  switch (code) {
    case 111: return 0;
    case 113: return 1;
    case 114: return 2;
    case kPadIconMinimap: return 3;
    default: return -1;
  }
}

const char* IconAction(int32_t code) {
  for (const ActionIcon& icon : kActionIcons)
    if (icon.code == code) return icon.action;
  return nullptr;
}

// Input icon `code` at (x, y), drawn in the 2D space of the layout, not in
// pixels, whatever mode the text was drawn in.
void DrawInputIcon(int32_t code, int32_t x, int32_t y, float alpha, float scale, uint32_t colour) {
  CGLOBAL* global = GetGlobalObject();
  if (GetInputMgr() == nullptr || global == nullptr || global->game == nullptr) return;
  CGame& game = *global->game;
  GraphicsHost& host = GetGraphicsHost();
  const bool was_pixels = host.IsPixelCoordMode();
  host.SetPixelCoordMode(false);
  const int32_t kind = PadIconKind(code);
  const bool keyboard = GetSystemData().UByte(kSysPadType) == kPadTypeKeyboard;
  if (code == kPadIconMinimap && keyboard) {
    DrawActionIcon(game, "Minimap", x, y, alpha, scale, colour, 0);
  } else if (kind >= 0) {
    DrawPadIcon(game, kind, x, y, alpha, scale, colour, 0);
  } else if (const char* action = IconAction(code)) {
    DrawActionIcon(game, action, x, y, alpha, scale, colour, 0);
  }
  host.SetPixelCoordMode(was_pixels);
}

// One DrawTaggedText call: the arguments and the state the text changes.
class TaggedTextDrawer {
public:
  TaggedTextDrawer(TextRenderer& text, int32_t x, int32_t y, int32_t size, float alpha, float xscale, bool ruby_room,
                   uint32_t colour, bool no_shadow)
      : text_(text),
        x_(x),
        y_(y),
        alpha_(alpha),
        xscale_(xscale),
        ruby_room_(ruby_room),
        colour_arg_(colour),
        no_shadow_(no_shadow),
        colour_(colour),
        size_(size),
        ruby_gap_(ruby_room ? RubySize(size) : kNoRubyGap) {}

  int32_t Draw(const uint8_t* bytes, size_t count) {
    bool in_tag = false;
    int32_t k = 0, sign = 1;
    for (size_t i = 0; i < count;) {
      const uint8_t c = bytes[i];
      if (in_tag) {
        ++i;
        if (IsDigit(c)) {
          k = AppendDigit(k, c);
        } else if (c == '-') {
          sign = -1;
        } else {
          in_tag = false;
          Tag(c, k, sign);
        }
        continue;
      }
      if (c == '#') {
        in_tag = true;
        k = 0;
        sign = 1;
        ++i;
      } else if (const int32_t line_break = LineBreakBytes(bytes + i)) {
        BreakLine();
        i += static_cast<size_t>(line_break);
      } else {
        const size_t n = SjisCharBytes(bytes + i);
        if (!run_.HasRoom(n)) Flush();
        run_.Append(bytes + i, n);
        i += n;
      }
    }
    Flush();
    return pen_;
  }

private:
  int32_t TextY() const { return Clamp32(int64_t{y_} + line_ + TruncSaturated(ruby_gap_) - 2); }
  int32_t PenX() const { return Add(x_, pen_); }

  void BreakLine() {
    Flush();
    pen_ = 0;
    int64_t step = size_;
    if (ruby_room_) step += int64_t{TruncSaturated(RubySize(size_))} - 2;
    if (tight_) step -= kTightLines;
    line_ = Add(line_, step);
    ruby_ = 0;
  }

  // The run in the current style at (x, y) with the size in sixteenths.
  void DrawStyled(float x, float y, const char* run, float scale, float xscale) {
    const float slant = static_cast<float>(slant_);
    if (colour_index_ == kWhiteOutlineColour || outline_ == kWhiteOutline) {
      DrawOutlineText(&text_, x, y, run, colour_, 0.0f, alpha_, scale, xscale, slant, 1);
    } else if (colour_index_ == kBlackOutlineColour || outline_ == kBlackOutline) {
      DrawOutlineText(&text_, x, y, run, colour_, 0.0f, alpha_, scale, xscale, slant, 0);
    } else if (no_shadow_) {
      if (text_.font != nullptr)
        Font2DrawSjis(text_.font, TruncSaturated(x), TruncSaturated(y), run, colour_, 0.0f, alpha_,
                      scale * kFullWidth, xscale, slant_);
    } else {
      DrawShadowText(&text_, x, y, run, colour_, 0.0f, alpha_, scale, xscale, slant);
    }
  }

  void Flush() {
    if (run_.Empty()) return;
    const float x = static_cast<float>(PenX());
    const int32_t text_y = TextY();
    if (rune_ != 0) {
      DrawAsciiText(&text_, rune_, x, static_cast<float>(text_y), run_.Text(), colour_, alpha_,
                    static_cast<float>(size_) / kFullWidth, xscale_, static_cast<float>(slant_));
      pen_ = Add(pen_, RuneAdvance(text_, run_.Length(), size_, xscale_));
    } else if (ruby_ > 0) {
      // Ruby: centred over the last ruby_ bytes of base text, each half a
      // full-width character; the pen stays.
      const float ruby_size = RubySize(size_);
      const float width = static_cast<float>(
          text_.font != nullptr ? Font2MeasureSjis(text_.font, run_.Text(), ruby_size, nullptr, nullptr, nullptr, 1.0f)
                                : 0);
      const int32_t back =
          TruncSaturated(width * 0.5f + 0.5f + static_cast<float>(ruby_) * static_cast<float>(size_) * 0.25f);
      const int32_t left = Add(PenX(), -int64_t{back});
      const int32_t top = Clamp32(int64_t{text_y} + 2 - RoundAway(ruby_size));
      DrawStyled(static_cast<float>(left), static_cast<float>(top), run_.Text(), ruby_size / kFullWidth, 1.0f);
    } else {
      DrawStyled(x, static_cast<float>(text_y), run_.Text(), static_cast<float>(size_) / kFullWidth, xscale_);
      if (text_.font != nullptr)
        pen_ = Add(pen_, Font2MeasureSjis(text_.font, run_.Text(), static_cast<float>(size_), nullptr, nullptr,
                                          nullptr, xscale_));
    }
    run_.Clear();
  }

  void Icon(int32_t code, float scale) {
    Flush();
    DrawInputIcon(code, Add(PenX(), dx_), Add(TextY(), dy_), alpha_, scale, colour_arg_);
    dx_ = dy_ = 0;
    pen_ = Add(pen_, size_);
  }

  void Image(int32_t id) {
    Flush();
    if (text_.icon_hook != nullptr)
      text_.icon_hook(id, static_cast<float>(Add(PenX(), -2)), static_cast<float>(Add(TextY(), -2)), alpha_,
                      static_cast<float>(Add(size_, 4)), 0xFFFFFFFFu, 0);
    pen_ = Add(pen_, int64_t{size_} + 3);
  }

  void Tag(uint8_t letter, int32_t k, int32_t sign) {
    switch (letter) {
      case 'C': {
        const uint32_t colour = kTagColours[k >= 0 && k < kTagColourCount ? k : 0];
        if (colour != colour_) Flush();
        colour_ = colour;
        colour_index_ = k;
        break;
      }
      case 'c': {
        Flush();
        const uint32_t h = static_cast<uint32_t>(k / 100 % 10), t = static_cast<uint32_t>(k / 10 % 10),
                       u = static_cast<uint32_t>(k % 10);
        colour_ = 0xFF000000u + (h * 255 / 9) * 65536 + (t * 255 / 9) * 256 + u * 255 / 9;
        colour_index_ = kDigitColour;
        break;
      }
      case 'E':
        Flush();
        outline_ = k;
        break;
      case 'R':
        Flush();
        ruby_ = k;
        break;
      case 'r':
        Flush();
        rune_ = k;
        break;
      case 'i':
        if (slant_ == 0) Flush();
        slant_ = Half(size_);
        break;
      case 'n':
        if (slant_ != 0) Flush();
        slant_ = 0;
        break;
      case 'S':
        size_ = ScaledSize(k, size_);
        if (ruby_room_) ruby_gap_ = RubySize(size_);
        if (k > kSizeSteps && IsEnglish()) tight_ = true;
        break;
      case 'I':
        Image(k);
        break;
      case 's':
        Image(Add(k, kSheetImageBase));
        break;
      case 'P':
      case 'B':
        Icon(k, kLargeIcon);
        break;
      case 'A':
        Icon(k, kSmallIcon);
        break;
      case 'X':
        dx_ = sign * k;
        break;
      case 'Y':
        dy_ = sign * k;
        break;
      case 'F':
      case 'D':
        Flush();
        break;
      case 'W':
      case 'V':
      case 'f':
      case 'M':
      case 'p':
        break;
      default: {
        rune_ = 0;
        run_.Clear();
        const uint8_t star = '*';
        run_.Append(&star, 1);
        Flush();
        break;
      }
    }
  }

  TextRenderer& text_;
  const int32_t x_, y_;
  const float alpha_, xscale_;
  const bool ruby_room_;
  const uint32_t colour_arg_;
  const bool no_shadow_;

  int32_t pen_ = 0, line_ = 0;
  Run run_;
  uint32_t colour_;
  int32_t colour_index_ = 0, outline_ = 0, rune_ = 0, ruby_ = 0, slant_ = 0, dx_ = 0, dy_ = 0;
  bool tight_ = false;
  int32_t size_;
  float ruby_gap_;
};

// MeasureTaggedText's reading: widths add up per line, the widest line wins.
class TaggedTextMeasure {
public:
  TaggedTextMeasure(const TextRenderer& text, int32_t size, float xscale) : text_(text), size_(size), xscale_(xscale) {}

  void Measure(const uint8_t* bytes) {
    bool in_tag = false;
    int32_t k = 0;
    for (size_t i = 0; bytes[i] != 0;) {
      const uint8_t c = bytes[i];
      if (in_tag) {
        ++i;
        if (IsDigit(c)) {
          k = AppendDigit(k, c);
        } else if (c != '-') {
          in_tag = !Tag(c, k);
        }
        continue;
      }
      if (c == '#') {
        EndRun();
        in_tag = true;
        k = 0;
        ++i;
      } else if (const int32_t line_break = LineBreakBytes(bytes + i)) {
        EndRun();
        widest_ = std::max(widest_, line_width_);
        ++lines_;
        line_width_ = 0;
        ruby_ = 0;
        i += static_cast<size_t>(line_break);
      } else {
        const size_t n = SjisCharBytes(bytes + i);
        if (!run_.HasRoom(n)) EndRun();
        run_.Append(bytes + i, n);
        i += n;
      }
    }
    EndRun();
    widest_ = std::max(widest_, line_width_);
  }

  int32_t Widest() const { return widest_; }
  int32_t Lines() const { return lines_; }
  int32_t LineHeight() const { return Clamp32(int64_t{TruncSaturated(RubySize(size_))} - 2 + size_); }

private:
  // Adds the pending run to the line, unless it is ruby over glyph text.
  void EndRun() {
    if (!run_.Empty() && !(ruby_ > 0 && rune_ == 0)) {
      int64_t width = 0;
      if (rune_ != 0) {
        width = RuneAdvance(text_, run_.Length(), size_, xscale_);
      } else {
        if (text_.font != nullptr)
          width = Font2MeasureSjis(text_.font, run_.Text(), static_cast<float>(size_), nullptr, nullptr, nullptr,
                                   xscale_);
        if (slanted_) width += Half(size_);
      }
      line_width_ = Add(line_width_, width);
    }
    run_.Clear();
  }

  // Whether the byte is a tag letter, which ends the tag.
  bool Tag(uint8_t letter, int32_t k) {
    switch (letter) {
      case 'R':
        ruby_ = k;
        return true;
      case 'I':
      case 's':
      case 'P':
      case 'B':
      case 'A':
        line_width_ = Add(line_width_, size_);
        return true;
      case 'i':
        slanted_ = true;
        return true;
      case 'S':
        size_ = ScaledSize(k, size_);
        return true;
      case 'r':
        rune_ = k;
        return true;
      case 'C': case 'W': case 'X': case 'Y': case 'E': case 'c': case 'n':
      case 'F': case 'D': case 'V': case 'f': case 'M': case 'p':
        return true;
      default:
        return false;
    }
  }

  const TextRenderer& text_;
  int32_t size_;
  const float xscale_;
  Run run_;
  int32_t line_width_ = 0, widest_ = 0, lines_ = 1, ruby_ = 0, rune_ = 0;
  bool slanted_ = false;
};

}  // namespace

int32_t DrawTaggedText(TextRenderer* text, int32_t x, int32_t y, const char* sjis, int32_t size, float alpha,
                       float xscale, int32_t limit, int32_t ruby_room, uint32_t colour, int32_t no_shadow) {
  if (text == nullptr || sjis == nullptr) return 0;
  const size_t count = std::min<size_t>(static_cast<uint32_t>(limit), std::strlen(sjis));
  TaggedTextDrawer drawer(*text, x, y, size, alpha, xscale, ruby_room != 0, colour, no_shadow != 0);
  return drawer.Draw(reinterpret_cast<const uint8_t*>(sjis), count);
}

int32_t MeasureTaggedText(TextRenderer* text, const char* sjis, int32_t size, float xscale, int32_t* width,
                          int32_t* lines, int32_t* line_height) {
  if (text == nullptr) return 0;
  TaggedTextMeasure measure(*text, size, xscale);
  measure.Measure(reinterpret_cast<const uint8_t*>(sjis != nullptr ? sjis : ""));
  if (width != nullptr) *width = measure.Widest();
  if (lines != nullptr) *lines = measure.Lines();
  if (line_height != nullptr) *line_height = measure.LineHeight();
  return measure.Widest();
}
