// Choice-menu commands: the script choice menu, filled, opened and closed
// by scripts, and yes/no questions asked through the system dialog.
#include "actor/actor_services.h"
#include "field/system_dialog.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "ui/script_menu.h"

namespace {

constexpr int32_t kYesNoDim = 5;
constexpr int32_t kYesNoFade = 10;

// The menu is a member of the game object, so its address is good only while that object lives and
// is looked up afresh by each handler. With no game the result is null, and the handlers skip
// their work but still return through CommandFinished, so the script is not held up.
ScriptMenu* Menu() {
  CGame* game = GetGame();
  return game != nullptr ? &game->scriptMenu : nullptr;
}

const uint8_t* MenuResetHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg*, CArrangeBase*) {
  if (ScriptMenu* menu = Menu()) ScriptMenuReset(menu);
  return CommandFinished(next, advance, context);
}

const uint8_t* MenuAddHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  // The script gives the number first and the text second; ScriptMenuAdd takes them the other way
  // round.
  if (ScriptMenu* menu = Menu()) ScriptMenuAdd(menu, args[1].text, GetArgInt(args[0].value));
  return CommandFinished(next, advance, context);
}

const uint8_t* MenuOpenHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  // The seven script arguments go through in their own order, and the last parameter is fixed at
  // 0, so a script has no say in it.
  if (ScriptMenu* menu = Menu())
    ScriptMenuOpen(menu, GetArgInt(args[0].value), GetArgInt(args[1].value), GetArgInt(args[2].value),
                   GetArgInt(args[3].value), GetArgInt(args[4].value), GetArgInt(args[5].value),
                   GetArgInt(args[6].value), 0);
  return CommandFinished(next, advance, context);
}

const uint8_t* MenuCloseHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  if (ScriptMenu* menu = Menu()) ScriptMenuClose(menu, GetArgInt(args[0].value), GetArgInt(args[1].value));
  // The window belongs to the scene and not to the menu, so it is closed on its own test, whether
  // or not a menu was found above.
  if (GameMain* scene = GetGameMain()) scene->CloseMenuWindow();
  return CommandFinished(next, advance, context);
}

// The dialog runs its own frames inside the statement; the answer (1 for
// the first choice) goes into the flag.
void AskYesNo(ScriptArg* args, int32_t passed) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  // Leaving here writes no flag, so a script that reads it next sees the value from before the
  // question.
  if (scene == nullptr || game == nullptr) return;
  // The third argument is turned round: 0 becomes 1, and every other value becomes 0.
  const int32_t abandoned = GetArgInt(args[2].value) == 0 ? 1 : 0;
  const int32_t answer = scene->ShowSystemDialog(args[1].text, nullptr, nullptr, abandoned, passed, kYesNoDim, 0, 0,
                                                 kYesNoFade, 0, 0, 0);
  // The flag is written only after the dialog has returned. Whatever nonzero answer comes back is
  // stored as 1, so scripts can compare with 1.
  SetFlag(GetArgInt(args[0].value), answer != 0 ? 1u : 0u);
}

// A statement stepped again by the scene beneath a running dialog (its
// own, or another thread's) waits for that dialog to end.
bool DialogRunning() {
  const CGame* game = GetGame();
  return game != nullptr && (game->EventStateBits & kStateSystemDialog) != 0;
}

const uint8_t* YesNoMenuHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  // This test has to come before AskYesNo. The dialog runs frames while this statement is still on
  // the call stack, and one of them can step the same statement again; without the hold, the
  // question would be asked a second time inside the first.
  if (DialogRunning()) return CommandHolds(next, advance);
  AskYesNo(args, 0);
  return CommandFinished(next, advance, context);
}

const uint8_t* YesNoMenuExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  if (DialogRunning()) return CommandHolds(next, advance);
  // The fourth argument takes the place of the 0 that the plain command passes, so this opcode
  // needs four arguments where the other needs three.
  AskYesNo(args, GetArgInt(args[3].value));
  return CommandFinished(next, advance, context);
}

}  // namespace

void InstallChoiceCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &MenuResetHandler, {kEvMenuReset, kEvTimeAtkMenuReset});
  InstallHandler(table, &MenuAddHandler, {kEvMenuAdd});
  InstallHandler(table, &MenuOpenHandler, {kEvMenuOpen});
  InstallHandler(table, &MenuCloseHandler, {kEvMenuClose});
  InstallHandler(table, &YesNoMenuHandler, {kEvYesNoMenu});
  InstallHandler(table, &YesNoMenuExHandler, {kEvYesNoMenuEx});
}
