// Where the game's touch-region handler sends a touch: the system dialog,
// the scene's open window by its kind, the field, or the title's menus.
#include <string>
#include <vector>

#include "actor/touch_handler.h"
#include "field/map_menu.h"
#include "field/map_screen.h"
#include "field/system_dialog.h"
#include "shell/title.h"
#include "tests/actor/actor_fixture.h"

namespace {

using TouchRoutingTest = ActorTest;

// A window that notes each touch it is offered and takes none.
template <class Base>
class NotingWindow : public Base {
public:
  // Each offer is stored as {id, kind, state, moved}, with the unsigned values cast to int32_t so
  // that one row type can be compared whole.
  CKrQuiWindowBase* OnPointer(int32_t id, int32_t kind, uint32_t state, uint32_t moved) override {
    offered.push_back({id, kind, static_cast<int32_t>(state), static_cast<int32_t>(moved)});
    return nullptr;
  }
  std::vector<std::vector<int32_t>> offered;
};

// Chooses which of game.gameMain and game.title is set for a row; kNone leaves both null.
enum class Scene { kNone, kPlay, kTitle };
// Chooses the pair main.window and main.windowKind. The two can disagree: kKindWithoutWindow sets
// kind 1 with a null window, and the touch is then expected at the field.
enum class Open { kNothing, kMapScreen, kWindowObject, kPuzzle, kKindWithoutWindow };

constexpr int32_t kTap = 2;
constexpr int32_t kDrag = 8;

// Each row sets up one state, sends one touch and lists the receivers that show a trace of it. The
// whole list is compared, so a touch that reaches a second receiver fails as well as one that
// reaches the wrong one.
TEST_F(TouchRoutingTest, EachTouchReachesOneReceiver) {
  const struct {
    const char* what;
    Scene scene;
    Open open;
    bool dialog;
    int32_t id, kind;
    uint32_t state;
    const char* receiver;  // "" none
  } cases[] = {
      {"a dialog over the map screen", Scene::kPlay, Open::kMapScreen, true, 3001, kTap, 1, "dialog"},
      {"a dialog over the field", Scene::kPlay, Open::kNothing, true, 6504, kTap, 1, ""},
      {"the map screen", Scene::kPlay, Open::kMapScreen, false, 1003, kDrag, 3, "map screen"},
      {"a window object", Scene::kPlay, Open::kWindowObject, false, 6504, kTap, 1, "window"},
      {"the puzzle takes none", Scene::kPlay, Open::kPuzzle, false, 6504, kTap, 1, ""},
      {"a window kind with no window", Scene::kPlay, Open::kKindWithoutWindow, false, 6504, kTap, 1, "field"},
      {"the field", Scene::kPlay, Open::kNothing, false, 6504, kTap, 1, "field"},
      {"the title's menu", Scene::kTitle, Open::kNothing, false, 6002, kTap, 1, "title"},
      {"the title's first region", Scene::kTitle, Open::kNothing, false, 6000, kDrag, 3, "title"},
      {"past the title's regions", Scene::kTitle, Open::kNothing, false, 6009, kDrag, 3, ""},
      {"neither play nor title", Scene::kNone, Open::kNothing, false, 6002, kTap, 1, ""},
  };
  for (const auto& c : cases) {
    NotingWindow<CKrQuiMapMenu> mapMenu;
    MapScreenState screen;
    screen.window = &mapMenu;
    NotingWindow<CKrQuiWindowBase> window;
    SystemDialogState dialog{};
    // A zeroed selection would count as a trace in the check below, so -1 marks the dialog as
    // untouched.
    dialog.selection = -1;
    TitleState title{};
    // Unlike the receivers built in this loop body, fieldTouch belongs to main and would carry a
    // field touch into the next row.
    main.fieldTouch = {};

    game.gameMain = c.scene == Scene::kPlay ? &main : nullptr;
    game.title = c.scene == Scene::kTitle ? &title : nullptr;
    // Set independently of the window, so a dialog can lie over either the map screen or the
    // field. Touch 6504 over the field then reaches nobody: an open dialog keeps it from the field
    // even without reacting to it.
    main.systemDialog = c.dialog ? &dialog : nullptr;
    switch (c.open) {
      case Open::kNothing: main.window = nullptr, main.windowKind = 0; break;
      case Open::kMapScreen: main.window = &screen, main.windowKind = 1; break;
      case Open::kWindowObject: main.window = &window, main.windowKind = 2; break;
      case Open::kPuzzle: main.window = &window, main.windowKind = 3; break;
      case Open::kKindWithoutWindow: main.window = nullptr, main.windowKind = 1; break;
    }

    // The result is 0 whether or not something received the touch, so the receiver has to be found
    // from the traces.
    EXPECT_EQ(DispatchTouch(c.id, 0, c.kind, c.state, 0), 0) << c.what;

    std::vector<std::string> reached;
    if (dialog.selection != -1 || dialog.decided != 0) reached.push_back("dialog");
    if (!mapMenu.offered.empty()) reached.push_back("map screen");
    if (!window.offered.empty()) reached.push_back("window");
    if (main.fieldTouch.hudTouchAction[3] != 0) reached.push_back("field");
    if (title.menuCursor != 0 || title.confirmLatch != 0) reached.push_back("title");
    const std::vector<std::string> expected =
        c.receiver[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.receiver};
    EXPECT_EQ(reached, expected) << c.what;

    // What each receiver made of it.
    const std::string receiver = c.receiver;
    // The ids carry the choice: 3001 selects 1 in the dialog, and 1003 selects 3 on the map
    // screen.
    if (receiver == "dialog") {
      EXPECT_EQ(dialog.selection, 1) << c.what;
    } else if (receiver == "map screen") {
      EXPECT_EQ(screen.selected, 3) << c.what;
    } else if (receiver == "window") {
      const std::vector<int32_t> touch = {c.id, c.kind, static_cast<int32_t>(c.state), 0};
      EXPECT_EQ(window.offered, std::vector<std::vector<int32_t>>{touch}) << c.what;
    }
  }
  // The title, dialog and window pointers may refer to locals of the loop body, and the last row
  // leaves gameMain null, so all are put back before teardown.
  game.gameMain = &main;
  game.title = nullptr;
  main.systemDialog = nullptr;
  main.window = nullptr;
  main.windowKind = 0;
}

}  // namespace
