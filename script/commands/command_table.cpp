/*
 * Fills the table that leads from script opcodes to their handlers. InstallEventCommands passes
 * EventCommandTable to one family installer after another, and they write their entries through
 * InstallHandler. An entry written twice keeps the later handler, so the order of the calls
 * decides if two families name the same opcode.
 */
#include "script/commands/command_installers.h"

const uint8_t* CommonNoOpHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg*, CArrangeBase*) {
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

void InstallHandler(ScriptCommandHandler* table, ScriptCommandHandler handler,
                    std::initializer_list<uint16_t> opcodes) {
  // The table begins at kOpEndOfBlock, so that opcode uses entry 0 and the one three above it
  // entry 3. Opcodes outside the range are skipped silently, which keeps the write inside the
  // table.
  for (const uint16_t opcode : opcodes)
    if (opcode >= kOpEndOfBlock && opcode <= kOpLast) table[opcode - kOpEndOfBlock] = handler;
}

void InstallEventCommands() {
  ScriptCommandHandler* table = EventCommandTable;
  InstallFlowCommands(table);
  InstallMovementCommands(table);
  InstallTurnCommands(table);
  InstallAppearanceCommands(table);
  InstallMessageCommands(table);
  InstallChoiceCommands(table);
  InstallPortraitCommands(table);
  InstallCharStateCommands(table);
  InstallFlagCommands(table);
  InstallPartyCommands(table);
  InstallItemCommands(table);
  InstallMapCommands(table);
  InstallEventAreaCommands(table);
  InstallLightCommands(table);
  InstallScreenCommands(table);
  InstallSoundCommands(table);
  InstallModeCommands(table);
  InstallCameraCommands(table);
}
