// The command table's fillers: one installer per command family, each
// writing the handlers of its own opcodes into the table. A family whose
// commands are not built yet installs the common no-op handler for them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "script/statement.h"

// Finishes at once and lets the caller go on (advance 1, continueFlag 1);
// the arguments have been evaluated already.
const uint8_t* CommonNoOpHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                                 StatementContext* context, ScriptArg* args, CArrangeBase* owner);
// Writes the handler into the entries of the opcodes.
void InstallHandler(ScriptCommandHandler* table, ScriptCommandHandler handler,
                    std::initializer_list<uint16_t> opcodes);

void InstallFlowCommands(ScriptCommandHandler* table);        // flow, threads, waits, timing
void InstallMovementCommands(ScriptCommandHandler* table);    // character movement
void InstallTurnCommands(ScriptCommandHandler* table);        // turn, look and animation
void InstallAppearanceCommands(ScriptCommandHandler* table);  // character appearance
void InstallMessageCommands(ScriptCommandHandler* table);     // messages and prompts
void InstallChoiceCommands(ScriptCommandHandler* table);      // choice menus
void InstallPortraitCommands(ScriptCommandHandler* table);    // portraits and picture panels
void InstallCharStateCommands(ScriptCommandHandler* table);   // character state and stop flags
void InstallFlagCommands(ScriptCommandHandler* table);        // flags, work values and records
void InstallPartyCommands(ScriptCommandHandler* table);       // party, equipment and skills
void InstallItemCommands(ScriptCommandHandler* table);        // items, recovery and conditions
void InstallMapCommands(ScriptCommandHandler* table);         // map and objects
void InstallEventAreaCommands(ScriptCommandHandler* table);   // event areas and party placement
void InstallLightCommands(ScriptCommandHandler* table);       // lights
void InstallScreenCommands(ScriptCommandHandler* table);      // screen, effects and movies
void InstallSoundCommands(ScriptCommandHandler* table);       // sound
void InstallModeCommands(ScriptCommandHandler* table);        // modes: shops, menus, game over
void InstallCameraCommands(ScriptCommandHandler* table);      // camera

// Every family into EventCommandTable; the game object's resource load
// calls it.
void InstallEventCommands();

// A command's common answers: finished with the caller going on in this
// frame (goOn 1) or in the next (goOn 0).
inline const uint8_t* CommandDone(const uint8_t* next, int32_t* advance, StatementContext* context,
                                  uint32_t goOn = 1) {
  *advance = 1;
  context->continueFlag = goOn;
  return next;
}
