// Calls one event-script command's handler the way the executor does, with
// the arguments a test gives, and reports the handler's answer.
#pragma once

#include <cstring>
#include <variant>
#include <vector>

#include "script/commands/command_installers.h"
#include "script/statement.h"

using CommandArg = std::variant<int32_t, float, const char*>;

struct CommandAnswer {
  int32_t advance;
  uint32_t goOn;  // the context's continueFlag
  bool sameNext;  // the handler went on at the statement after it
};

class CommandTable {
public:
  CommandTable() {
    InstallMapCommands(table_);
    InstallEventAreaCommands(table_);
    InstallFlagCommands(table_);
    InstallPartyCommands(table_);
    InstallItemCommands(table_);
    InstallSoundCommands(table_);
  }
  // One family alone.
  explicit CommandTable(void (*install)(ScriptCommandHandler*)) { install(table_); }
  CommandAnswer Run(uint16_t opcode, const std::vector<CommandArg>& values, CArrangeBase* owner = nullptr) {
    StatementContext context{};
    return RunIn(context, opcode, values, owner);
  }
  // With the context kept from run to run, as the executor keeps a held
  // statement's, and the running function.
  CommandAnswer RunIn(StatementContext& context, uint16_t opcode, const std::vector<CommandArg>& values,
                      CArrangeBase* owner = nullptr, ScriptFunc* function = nullptr) {
    ScriptArg args[kScriptArgs] = {};
    for (size_t k = 0; k < values.size(); ++k) {
      if (const auto* i = std::get_if<int32_t>(&values[k])) args[k].value.SetInt(*i);
      if (const auto* f = std::get_if<float>(&values[k])) args[k].value.SetFloat(*f);
      if (const auto* t = std::get_if<const char*>(&values[k])) std::strncpy(args[k].text, *t, kMaxArgText);
    }
    context.opcode = opcode;
    int32_t advance = 0;
    const uint8_t* result = table_[opcode - kOpEndOfBlock](next_, &advance, function, &context, args, owner);
    return {advance, context.continueFlag, result == next_};
  }

private:
  ScriptCommandHandler table_[kEventCommandCount] = {};
  const uint8_t next_[4] = {};
};
