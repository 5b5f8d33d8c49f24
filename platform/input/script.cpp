/*
 * Turns the text of an input script into events, and plays single events onto the headless devices
 * and window. ParseScript splits the text into lines and words, and ParseLine picks a handler from
 * the second word, with ParseKey as the last resort. The handlers fill one ScriptEvent and stop at
 * the first problem, leaving its message in the Line for ParseScript to report with the line
 * number. ApplyScriptEvent is a separate, later step: it uses the event's values as indexes
 * without checking them again, so it relies on the ranges enforced while parsing.
 */
#include "platform/input/script.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <sstream>

#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/window/window.h"

namespace platform::input {
namespace {

using Kind = ScriptEvent::Kind;

// The value ends up in an event field: a bit for pad buttons, an index for thumbs, triggers and
// joystick axes.
struct NamedValue {
  const char* name;
  int64_t value;
};

constexpr NamedValue kPadButtons[] = {
    {"dpad_up", kPadDpadUp},
    {"dpad_down", kPadDpadDown},
    {"dpad_left", kPadDpadLeft},
    {"dpad_right", kPadDpadRight},
    {"start", kPadStart},
    {"back", kPadBack},
    {"left_thumb", kPadLeftThumb},
    {"right_thumb", kPadRightThumb},
    {"left_shoulder", kPadLeftShoulder},
    {"right_shoulder", kPadRightShoulder},
    {"a", kPadA},
    {"b", kPadB},
    {"x", kPadX},
    {"y", kPadY},
};
// These indexes pick from the thumbs array in ApplyScriptEvent, so the two orders must change
// together. A word's index depends on the device: rx is 2 here but 3 among the joystick axes.
constexpr NamedValue kPadThumbs[] = {{"lx", 0}, {"ly", 1}, {"rx", 2}, {"ry", 3}};
constexpr NamedValue kPadTriggers[] = {{"lt", 0}, {"rt", 1}};
constexpr NamedValue kJoystickAxes[] = {{"x", 0}, {"y", 1}, {"z", 2}, {"rx", 3}, {"ry", 4}, {"rz", 5}};

// Ignores case, so "Pad" and "PAD" select the same event.
bool Is(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

// Leaves value alone when no entry matches, which lets ParsePad try one table after another on the
// same event field.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& word, int64_t* value) {
  for (const NamedValue& entry : table) {
    if (!Is(word, entry.name)) continue;
    *value = entry.value;
    return true;
  }
  return false;
}

// The words of one line and what went wrong with it.
class Line {
public:
  explicit Line(std::vector<std::string> words) : words_(std::move(words)) {}

  size_t Count() const { return words_.size(); }
  const std::string& Word(size_t i) const { return words_[i]; }
  const std::string& Error() const { return error_; }

  // Keeps only the first message, and returns false so that a caller can report and give up in one
  // return statement.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  // Exactly count words.
  bool Expect(size_t count, const char* form) {
    // Callers test this before they read the later words, because indexing words_ has no bounds
    // check.
    if (words_.size() == count) return true;
    // words_[count] is the first surplus word: with count 3, "5 up down now" complains about
    // 'now'.
    if (words_.size() > count) return Fail("'" + words_[count] + "' is one word too many for " + form);
    return Fail(std::string("expected ") + form);
  }

  // A whole number in [low, high], written in decimal.
  bool Number(size_t i, int64_t low, int64_t high, const char* what, int64_t* value) {
    const std::string& w = words_[i];
    const char* first = w.c_str();
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over: "+120" reads
    // as 120.
    if (*first == '+') ++first;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(first, w.c_str() + w.size(), v);
    // Reading must stop exactly at the word's end, or "12abc" would pass as 12. A number too large
    // for int64_t fails through ec. The caller's value is written only on success.
    if (ec != std::errc() || end != w.c_str() + w.size() || first == w.c_str() + w.size() || v < low ||
        v > high) {
      std::ostringstream out;
      out << what << " '" << w << "' is not a whole number from " << low << " to " << high;
      return Fail(out.str());
    }
    *value = v;
    return true;
  }

  bool DownUp(size_t i, int64_t* down) {
    if (Is(words_[i], "down")) {
      *down = 1;
    } else if (Is(words_[i], "up")) {
      *down = 0;
    } else {
      return Fail("'" + words_[i] + "' is neither down nor up");
    }
    return true;
  }

  // Gives the position of the matching name, counting from 0. On failure the message joins the
  // names, as in "'x' is not on or off".
  bool Choice(size_t i, std::initializer_list<const char*> names, int64_t* index) {
    int64_t n = 0;
    for (const char* name : names) {
      if (Is(words_[i], name)) {
        *index = n;
        return true;
      }
      ++n;
    }
    std::string list;
    for (const char* name : names) list += (list.empty() ? "" : " or ") + std::string(name);
    return Fail("'" + words_[i] + "' is not " + list);
  }

private:
  std::vector<std::string> words_;
  std::string error_;
};

// A key name wins over a code, so "1" is the 1 key; codes of 10 and above
// name any other key.
bool ParseKey(Line& line, ScriptEvent* e) {
  if (!line.Expect(3, "<poll> <key> down|up")) return false;
  uint8_t code = 0;
  const std::string& key = line.Word(1);
  if (KeyCodeByName(key.c_str(), &code)) {
    e->a = code;
  } else if (std::isdigit(static_cast<unsigned char>(key[0]))) {
    // Only a leading digit leads here, so "+30", unless it is a key name, is refused rather than
    // read as a code.
    if (!line.Number(1, 0, 255, "key code", &e->a)) return false;
  } else {
    return line.Fail("'" + key + "' is no key name, nor an event");
  }
  e->kind = Kind::kKey;
  return line.DownUp(2, &e->b);
}

// "<n> down|up" at the end of the line: button n (counting from 1) into a,
// its state into b.
bool NumberedButton(Line& line, size_t at, int64_t count, const char* form, const char* what, ScriptEvent* e) {
  // For "7 mouse 1 down", at is 2: four words are expected, and button 1 is stored as 0.
  if (!line.Expect(at + 2, form) || !line.Number(at, 1, count, what, &e->a)) return false;
  --e->a;
  return line.DownUp(at + 1, &e->b);
}

bool ParsePad(Line& line, ScriptEvent* e) {
  // Word(3) is read before the form is known, so four words are the minimum; each branch then
  // checks its own exact count.
  if (line.Count() < 4) return line.Fail("expected <poll> pad <user> and what the pad does");
  if (!line.Number(2, 0, kPadUserCount - 1, "pad user", &e->a)) return false;
  const std::string& what = line.Word(3);
  if (Is(what, "connect") || Is(what, "disconnect")) {
    // The kind is set before the rest of the line is checked; if that check fails, ParseScript
    // drops the whole event.
    e->kind = Kind::kPadConnect;
    e->b = Is(what, "connect") ? 1 : 0;
    return line.Expect(4, "<poll> pad <user> connect|disconnect");
  }
  if (Lookup(kPadThumbs, what, &e->b)) {
    e->kind = Kind::kPadThumb;
    return line.Expect(5, "<poll> pad <user> lx|ly|rx|ry <value>") && line.Number(4, -32768, 32767, "thumb", &e->c);
  }
  if (Lookup(kPadTriggers, what, &e->b)) {
    e->kind = Kind::kPadTrigger;
    return line.Expect(5, "<poll> pad <user> lt|rt <value>") && line.Number(4, 0, 255, "trigger", &e->c);
  }
  // Here b receives the button's bit rather than an index, ready for SetBit.
  if (Lookup(kPadButtons, what, &e->b)) {
    e->kind = Kind::kPadButton;
    return line.Expect(5, "<poll> pad <user> <button> down|up") && line.DownUp(4, &e->c);
  }
  return line.Fail("'" + what + "' is no pad button, thumb, trigger, connect or disconnect");
}

bool ParseJoystick(Line& line, ScriptEvent* e) {
  if (line.Count() < 3) return line.Fail("expected <poll> joystick and what the joystick does");
  const std::string& what = line.Word(2);
  if (Is(what, "attach") || Is(what, "detach")) {
    e->kind = Kind::kJoystickAttach;
    e->a = Is(what, "attach") ? 1 : 0;
    return line.Expect(3, "<poll> joystick attach|detach");
  }
  if (Is(what, "button")) {
    e->kind = Kind::kJoystickButton;
    return NumberedButton(line, 3, kJoystickButtonCount, "<poll> joystick button <1..32> down|up", "joystick button", e);
  }
  if (Is(what, "hat")) {
    e->kind = Kind::kJoystickHat;
    if (!line.Expect(4, "<poll> joystick hat <angle>|centre")) return false;
    if (Is(line.Word(3), "centre")) {
      e->a = kHatCentred;
      return true;
    }
    // The angle is in hundredths of a degree; 36000 would be the full circle, the same direction
    // as 0.
    return line.Number(3, 0, 35999, "hat angle", &e->a);
  }
  if (Lookup(kJoystickAxes, what, &e->a)) {
    e->kind = Kind::kJoystickAxis;
    return line.Expect(4, "<poll> joystick <axis> <position>") && line.Number(3, 0, kAxisMax, "axis position", &e->b);
  }
  return line.Fail("'" + what + "' is no joystick axis, button, hat, attach or detach");
}

bool ParseLine(Line& line, ScriptEvent* e) {
  if (line.Count() < 2) return line.Fail("expected <poll> and an event");
  int64_t poll = 0;
  // The upper bound also lets the value fit the uint32_t it is cast to.
  if (!line.Number(0, 0, INT32_MAX, "poll", &poll)) return false;
  e->poll = static_cast<uint32_t>(poll);
  e->a = e->b = e->c = 0;
  const std::string& what = line.Word(1);
  if (Is(what, "mouse")) {
    e->kind = Kind::kMouseButton;
    return NumberedButton(line, 2, kMouseButtonCount, "<poll> mouse <1..8> down|up", "mouse button", e);
  }
  if (Is(what, "wheel")) {
    e->kind = Kind::kWheel;
    return line.Expect(3, "<poll> wheel <movement>") && line.Number(2, -1000000, 1000000, "wheel movement", &e->a);
  }
  if (Is(what, "cursor")) {
    e->kind = Kind::kCursor;
    return line.Expect(4, "<poll> cursor <x> <y>") && line.Number(2, -100000, 100000, "cursor x", &e->a) &&
           line.Number(3, -100000, 100000, "cursor y", &e->b);
  }
  if (Is(what, "focus")) {
    e->kind = Kind::kFocus;
    if (!line.Expect(3, "<poll> focus on|off")) return false;
    int64_t off = 0;
    if (!line.Choice(2, {"on", "off"}, &off)) return false;
    // Choice counts "on" as 0 and "off" as 1, so the index is turned round: "on" gives a = 1.
    e->a = off == 0 ? 1 : 0;
    return true;
  }
  if (Is(what, "wait")) {
    e->kind = Kind::kWait;
    if (!line.Expect(4, "<poll> wait scene|map|menu <name>")) return false;
    int64_t kind = 0;
    static const char* const kinds[] = {"scene", "map", "menu"};
    if (!line.Choice(2, {kinds[0], kinds[1], kinds[2]}, &kind)) return false;
    // The kind is taken from the table, not from the line, so its spelling is uniform while the
    // name keeps its case: "Scene Intro" becomes "scene Intro".
    e->name = std::string(kinds[kind]) + " " + line.Word(3);
    return true;
  }
  if (Is(what, "pad")) return ParsePad(line, e);
  if (Is(what, "joystick")) return ParseJoystick(line, e);
  // The event words were tested first, so a key that shared one of their names could be reached
  // only by its code.
  return ParseKey(line, e);
}

// Text from the first '#' on is dropped; without one, find gives npos and substr keeps the whole
// line. Splitting at white space also removes the carriage return of a CRLF ending.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text.substr(0, text.find('#')));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// bit is a mask, not a position; the other bits keep their state.
void SetBit(uint16_t* bits, int64_t bit, bool on) {
  *bits = static_cast<uint16_t>(on ? (*bits | bit) : (*bits & ~bit));
}

}  // namespace

// Events are gathered in a local list and handed over only at the end, so a bad line leaves the
// caller's list as it was. error may be null.
bool ParseScript(const std::string& text, const char* name, std::vector<ScriptEvent>* events, std::string* error) {
  std::vector<ScriptEvent> parsed;
  std::istringstream in(text);
  uint32_t number = 0;
  for (std::string text_line; std::getline(in, text_line);) {
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // line in the script.
    ++number;
    Line line(Words(text_line));
    if (line.Count() == 0) continue;
    ScriptEvent e{};
    // A NUL byte would end a word early for the name look-ups ("UP\0XYZ"
    // reading as "UP"): no line may carry one before its comment.
    const bool clean = text_line.substr(0, text_line.find('#')).find('\0') == std::string::npos;
    if (!(clean ? ParseLine(line, &e) : line.Fail("a NUL byte in the line"))) {
      if (error != nullptr) *error = std::string(name) + ":" + std::to_string(number) + ": " + line.Error();
      return false;
    }
    parsed.push_back(e);
  }
  // The sort must be stable: events of one poll keep their line order, so a press and a release
  // there are applied as written. Polls 5, 2, 5 become 2, then the first 5, then the second.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const ScriptEvent& x, const ScriptEvent& y) { return x.poll < y.poll; });
  *events = std::move(parsed);
  return true;
}

// Applies the event at once and ignores its poll; the caller decides when it is due.
void ApplyScriptEvent(const ScriptEvent& e) {
  HeadlessDevices& d = Headless();
  const auto state = [](int64_t down) { return static_cast<uint8_t>(down != 0 ? 0x80 : 0); };
  switch (e.kind) {
    case Kind::kKey: d.keys[e.a] = state(e.b); break;
    case Kind::kMouseButton: d.mouse_buttons[e.a] = state(e.b); break;
    case Kind::kWheel:
      // A script may turn the wheel further before a read than a read can
      // report: the movement stops at the largest one.
      d.wheel = static_cast<int32_t>(std::clamp<int64_t>(int64_t{d.wheel} + e.a, INT32_MIN, INT32_MAX));
      break;
    case Kind::kCursor:
      window::HeadlessSetCursorPos(window::Point{static_cast<int32_t>(e.a), static_cast<int32_t>(e.b)});
      break;
    // Only the flag changes here: buttons, thumbs and triggers set earlier stay in the pad's state
    // through a disconnect.
    case Kind::kPadConnect: d.pads[e.a].connected = e.b != 0; break;
    case Kind::kPadButton: SetBit(&d.pads[e.a].state.buttons, e.b, e.c != 0); break;
    case Kind::kPadThumb: {
      PadState& s = d.pads[e.a].state;
      int16_t* const thumbs[] = {&s.left_x, &s.left_y, &s.right_x, &s.right_y};
      *thumbs[e.b] = static_cast<int16_t>(e.c);
      break;
    }
    case Kind::kPadTrigger:
      (e.b == 0 ? d.pads[e.a].state.left_trigger : d.pads[e.a].state.right_trigger) = static_cast<uint8_t>(e.c);
      break;
    case Kind::kJoystickAttach: d.joystick.attached = e.a != 0; break;
    case Kind::kJoystickButton: d.joystick.buttons[e.a] = state(e.b); break;
    case Kind::kJoystickAxis: d.joystick.axes[e.a] = static_cast<int32_t>(e.b); break;
    // A script has no way to name a hat, so the first one is always meant.
    case Kind::kJoystickHat: d.joystick.hats[0] = static_cast<uint32_t>(e.a); break;
    case Kind::kFocus: window::HeadlessSetFocus(e.a != 0); break;
    case Kind::kWait: break;  // the backend's clock keeps it
  }
}

}  // namespace platform::input
