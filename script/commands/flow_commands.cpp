// Control-flow, thread, wait and timing commands: the compiled flow
// handlers and the text flow statements, the thread and event commands, the
// waits for time, a fade, a menu, an animation and a movie, and the timer,
// time-stop and hour-zone commands.
#include "script/commands/flow_commands.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "core/sys/str_format.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"
#include "script/script_thread.h"
#include "shell/global.h"
#include "ui/script_menu.h"
#include "ui/window_tick.h"

namespace {

constexpr size_t kExecuteCmdBytes = 1024;
constexpr int32_t kExecuteCmdArgs = 13;
constexpr uint32_t kFlagPlayTimer = 447;  // the timer count, in ticks of 1/30 second
constexpr int32_t kTimerTicksPerSecond = 30;
constexpr uint8_t kTimerCountdown = 2;
constexpr uint32_t kStateWaitMenu = 0x2000;  // game state bit: a script waits for a menu
constexpr int32_t kWaitAnimationWord = 12;  // scratch word of the index seen first

// next + distance, added as a 32-bit value; a target outside the function's
// body ends the function.
const uint8_t* Jump(const uint8_t* next, const ScriptArg& distance, const ScriptFunc* function) {
  const int64_t at = (next - function->body) + static_cast<int64_t>(static_cast<int32_t>(GetArgInt(distance.value)));
  if (at < 0 || at > static_cast<int64_t>(function->length)) return nullptr;
  return function->body + at;
}

// The common answer of a statement that has finished: the caller goes on.
const uint8_t* Done(const uint8_t* result, int32_t* advance, StatementContext* context) {
  *advance = 1;
  context->continueFlag = 1;
  return result;
}

const uint8_t* Waiting(const uint8_t* next, int32_t* advance) {
  *advance = 0;
  return next;
}

ScriptThreadSet* Threads() {
  CGame* game = GetGame();
  return game != nullptr ? &game->scriptThreads : nullptr;
}

// Ids below 1 ask for an automatic one.
int32_t ThreadId(const ScriptArg& arg) {
  const int32_t id = GetArgInt(arg.value);
  return id < 1 ? -1 : id;
}

const uint8_t* IfHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                         ScriptArg* args, CArrangeBase*) {
  if (GetArgInt(args[0].value) != 0) return Done(next, advance, context);
  function->branchState = 1;
  return Done(Jump(next, args[1], function), advance, context);
}

const uint8_t* ElseIfHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner) {
  // An earlier branch of the chain was taken, or there is no chain.
  if (function->branchState == 0) return Done(Jump(next, args[1], function), advance, context);
  return IfHandler(next, advance, function, context, args, owner);
}

const uint8_t* ElseHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (function->branchState != 0) return Done(next, advance, context);
  return Done(Jump(next, args[0], function), advance, context);
}

const uint8_t* SwitchHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                             StatementContext* context, ScriptArg* args, CArrangeBase*) {
  function->switchValue = GetArgInt(args[0].value);
  function->branchState = 1;
  return Done(next, advance, context);
}

const uint8_t* CaseHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  // Reached from the case before it (branch state 0): the cases fall through.
  if (function->branchState == 0 || GetArgInt(args[0].value) == function->switchValue)
    return Done(next, advance, context);
  function->branchState = 1;
  return Done(Jump(next, args[1], function), advance, context);
}

const uint8_t* JumpHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  return Done(Jump(next, args[0], function), advance, context);
}

const uint8_t* WaitHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (static_cast<float>(GetArgInt(args[0].value)) - context->elapsed <= 0.0f) return Done(next, advance, context);
  return Waiting(next, advance);
}

const uint8_t* WaitFadeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg*, CArrangeBase*) {
  const CGame* game = GetGame();
  if (game != nullptr && SceneFadeBusy(&game->sceneFade) != 0) return Waiting(next, advance);
  return Done(next, advance, context);
}

// The n bytes after the statement are a block for a thread of its own; the
// function goes on after them.
const uint8_t* ExecuteCmdHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                                 StatementContext* context, ScriptArg* args, CArrangeBase*) {
  const auto n = static_cast<uint32_t>(GetArgInt(args[1].value));
  const auto left = static_cast<uint32_t>(function->body + function->length - next);
  *advance = 1;
  if (n > left) return nullptr;  // a block that runs past the body: no thread, and nothing sane to go on at
  if (ScriptThreadSet* threads = Threads())
    threads->Start(reinterpret_cast<const char*>(next), ThreadId(args[0]), kThreadBlock, function->owner, n,
                   nullptr);
  return Done(next + n, advance, context);
}

void StartFunctionThread(const ScriptArg* args, CArrangeBase* owner) {
  if (ScriptThreadSet* threads = Threads())
    threads->Start(args[1].text, ThreadId(args[0]), kThreadFunction, nullptr, 0, owner);
}

const uint8_t* ExecuteFuncHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  StartFunctionThread(args, nullptr);
  return Done(next, advance, context);
}

const uint8_t* WaitThreadHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  const ScriptThreadSet* threads = Threads();
  if (threads != nullptr && threads->IsRunning(GetArgInt(args[0].value)) != 0) return Waiting(next, advance);
  return Done(next, advance, context);
}

const uint8_t* WaitThreadByNameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase*) {
  const ScriptThreadSet* threads = Threads();
  if (threads != nullptr && threads->IsRunningByName(args[0].text) != 0) return Waiting(next, advance);
  return Done(next, advance, context);
}

const uint8_t* StopThreadHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (ScriptThreadSet* threads = Threads()) threads->Stop(GetArgInt(args[0].value));
  return Done(next, advance, context);
}

const uint8_t* StopThreadByNameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase*) {
  if (ScriptThreadSet* threads = Threads()) threads->StopByName(args[0].text);
  return Done(next, advance, context);
}

const uint8_t* EventCueHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (CGame* game = GetGame()) game->RequestEvent(args[0].text, nullptr);
  return Done(next, advance, context);
}

// Sets the menu-wait bit at each execution; finishes, clearing it, when no
// script menu is busy and no menu window is open in window mode 1, or when
// a time-out of 1 or more has run out.
const uint8_t* WaitMenuHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  if (game == nullptr) return Done(next, advance, context);
  game->EventStateBits |= kStateWaitMenu;
  const GameMain* scene = game->gameMain;
  const bool busy = ScriptMenuIsBusy(&game->scriptMenu) != 0 ||
                    (scene != nullptr && scene->window != nullptr && scene->windowKind == kWindowKindMapScreen);
  const int32_t timeout = GetArgInt(args[0].value);
  if (busy && (timeout < 1 || static_cast<float>(timeout) - context->elapsed > 0.0f)) return Waiting(next, advance);
  game->EventStateBits &= ~kStateWaitMenu;
  return Done(next, advance, context);
}

// Waits until the character's animation on the layer differs from the one
// seen at the first execution (the last one switched to for a non-zero
// kind, else the one playing).
const uint8_t* WaitAnimationHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  CCharMgr* chr = scene != nullptr ? scene->FindCharByName(args[0].text, AsCharMgr(owner)) : nullptr;
  if (chr == nullptr) return Done(next, advance, context);
  const int32_t layer = GetArgInt(args[1].value);
  const int32_t index = GetArgInt(args[2].value) != 0 ? chr->GetLastAnimation(layer) : chr->GetAnimation(layer);
  const auto seen = static_cast<uintptr_t>(static_cast<uint32_t>(index));
  if (context->elapsed == 0.0f) {
    context->scratch[kWaitAnimationWord] = seen;
    return Waiting(next, advance);
  }
  if (seen == context->scratch[kWaitAnimationWord]) return Waiting(next, advance);
  return Done(next, advance, context);
}

const uint8_t* WaitMovieHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg*, CArrangeBase*) {
  const CGame* game = GetGame();
  if (game != nullptr && game->global != nullptr && !game->global->IsMovieDone()) {
    context->continueFlag = 0;
    return Waiting(next, advance);
  }
  return Done(next, advance, context);
}

// Seconds of 1 or more start the countdown shown as a timer, with its label
// (the event that runs at 0); fewer clear it.
const uint8_t* TimerHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return Done(next, advance, context);
  const int32_t seconds = GetArgInt(args[0].value);
  if (seconds >= 1) {
    scene->timerMode = kTimerCountdown;
    // The label field holds fewer characters than a label may carry.
    const size_t n = strnlen(args[1].text, sizeof scene->timerEvent - 1);
    std::memcpy(scene->timerEvent, args[1].text, n);
    scene->timerEvent[n] = '\0';
    game->flags.words[kFlagPlayTimer] = static_cast<uint32_t>(seconds) * kTimerTicksPerSecond;
  } else {
    scene->timerMode = 0;
    scene->timerEvent[0] = '\0';
    scene->timerAccum = 0.0f;
    game->flags.words[kFlagPlayTimer] = 0;
  }
  return Done(next, advance, context);
}

// The count of ticks the scene's time scale stays lowered.
const uint8_t* TimeStopHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) scene->hitStopCount = GetArgInt(args[0].value);
  return Done(next, advance, context);
}

const uint8_t* EvTimeShiftHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  HourZoneSetEnabled(GetArgInt(args[0].value), static_cast<uint32_t>(GetArgInt(args[1].value)));
  return Done(next, advance, context);
}

// ---- text flow statements ----------------------------------------------------------

struct TextBody {
  const char* begin;
  const char* end;
};

TextBody BodyOf(const ScriptFunc* function) {
  const auto* begin = reinterpret_cast<const char*>(function->body);
  return {begin, begin + function->length};
}

const uint8_t* AsPosition(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// The first token that is the word (its first character only for "{"), at
// or after from and inside the body; null when none.
const char* FindWord(const TextBody& body, const char* from, const char* word, uint32_t prefix) {
  const ScriptSystem& system = GetScriptSystem();
  if (system.store == nullptr || from == nullptr || from < body.begin || from >= body.end) return nullptr;
  return system.store->FindTokenInText(system.scrSet, from, word, static_cast<uint32_t>(body.end - from), prefix);
}

// The position after the bracket token at open; the end of the body when
// the block is not closed.
const char* BlockEnd(const TextBody& body, const char* open) {
  const ScriptSystem& system = GetScriptSystem();
  const char* after = system.store->Tokenize(system.scrSet, open, static_cast<uint32_t>(body.end - open),
                                             kNestBrackets, nullptr, 0, 1, nullptr);
  return after != nullptr && after <= body.end ? after : body.end;
}

// Skips the block: the position after the bracket token read at from (the
// "{" found first when find is set); null when there is none.
const uint8_t* SkipBlock(const ScriptFunc* function, const uint8_t* from, bool find) {
  const TextBody body = BodyOf(function);
  const auto* at = reinterpret_cast<const char*>(from);
  if (GetScriptSystem().store == nullptr || at == nullptr || at < body.begin || at > body.end) return nullptr;
  if (find && (at = FindWord(body, at, "{", 1)) == nullptr) return nullptr;
  return AsPosition(BlockEnd(body, at));
}

// Enters the block whose "{" is at open and ends at end, at the place given
// (right after the "{" unless said); a ninth nested block is skipped whole.
const uint8_t* EnterBlock(ScriptFunc* function, const char* open, const char* end, const uint8_t* restart,
                          const char* at = nullptr) {
  if (function->blockDepth < 0 || function->blockDepth >= kScriptBlockDepth) return AsPosition(end);
  function->blockRestart[function->blockDepth] = restart;
  function->blockEnd[function->blockDepth] = AsPosition(end);
  ++function->blockDepth;
  return AsPosition(at != nullptr ? at : open + 1);
}

// Opens the first block at or after next; a statement with no block goes
// on at next.
const uint8_t* OpenBlock(ScriptFunc* function, const uint8_t* next, const uint8_t* restart) {
  const TextBody body = BodyOf(function);
  const char* open = FindWord(body, reinterpret_cast<const char*>(next), "{", 1);
  if (open == nullptr) return next;
  return EnterBlock(function, open, BlockEnd(body, open), restart);
}

// Closes the innermost open block: where execution goes on after it (its
// restart when asked and set); null when none is open.
const uint8_t* LeaveBlock(ScriptFunc* function, bool restart) {
  if (function->blockDepth <= 0) return nullptr;
  const int32_t depth = function->blockDepth > kScriptBlockDepth ? kScriptBlockDepth : function->blockDepth;
  function->blockDepth = depth - 1;
  if (restart && function->blockRestart[depth - 1] != nullptr) return function->blockRestart[depth - 1];
  return function->blockEnd[depth - 1];
}

int32_t EvalCondition(const ScriptFunc* function, const char* condition, CArrangeBase* owner) {
  ScriptValue value{};
  return GetArgInt(EvalEventExpr(function->owner, &value, condition, owner));
}

// A text switch: into its block right after the label "case <value>:",
// else after its "default:", else on after the block.
const uint8_t* TextSwitch(ScriptFunc* function, const uint8_t* next, const char* condition, CArrangeBase* owner) {
  char label[32];
  const int32_t labelLength = StrFormat(label, sizeof label, "case %d:", EvalCondition(function, condition, owner));
  const TextBody body = BodyOf(function);
  const char* open = FindWord(body, reinterpret_cast<const char*>(next), "{", 1);
  if (open == nullptr || labelLength <= 0) return next;
  const char* end = BlockEnd(body, open);
  const auto n = static_cast<size_t>(labelLength);
  const char* match = FindWord(body, open + 1, "case", 0);
  while (match != nullptr &&
         (static_cast<size_t>(body.end - match) < n || std::strncmp(match, label, n) != 0))
    match = FindWord(body, match + 1, "case", 0);
  const char* place = nullptr;
  if (match != nullptr && match <= end) {
    place = match + n;
  } else if (const char* fallback = FindWord(body, open + 1, "default", 0); fallback != nullptr && fallback <= end) {
    place = fallback + 8 <= body.end ? fallback + 8 : body.end;  // after "default:"
  }
  if (place == nullptr) return AsPosition(end);
  return EnterBlock(function, open, end, nullptr, place);
}

}  // namespace

const uint8_t* EndOfBlockHandler(const uint8_t*, int32_t* advance, ScriptFunc*, StatementContext*, ScriptArg*,
                                 CArrangeBase*) {
  *advance = 1;
  return nullptr;
}

void InstallFlowCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &EndOfBlockHandler, {kEvEndOfBlock});
  InstallHandler(table, &IfHandler, {kEvIf});
  InstallHandler(table, &ElseIfHandler, {kEvElseIf});
  InstallHandler(table, &ElseHandler, {kEvElse, kEvDefault});
  InstallHandler(table, &SwitchHandler, {kEvSwitch});
  InstallHandler(table, &CaseHandler, {kEvCase});
  InstallHandler(table, &JumpHandler, {kEvRelativeJump, kEvBreak});
  InstallHandler(table, &WaitHandler, {kEvWait});
  InstallHandler(table, &WaitFadeHandler, {kEvWaitFade});
  InstallHandler(table, &ExecuteCmdHandler, {kEvExecuteCmd});
  InstallHandler(table, &ExecuteFuncHandler, {kEvExecuteFunc});
  InstallHandler(table, &WaitThreadHandler, {kEvWaitThread});
  InstallHandler(table, &WaitThreadByNameHandler, {kEvWaitThread2});
  InstallHandler(table, &StopThreadHandler, {kEvStopThread});
  InstallHandler(table, &StopThreadByNameHandler, {kEvStopThread2});
  InstallHandler(table, &EventCueHandler, {kEvEventCue});
  InstallHandler(table, &WaitMenuHandler, {kEvWaitMenu});
  InstallHandler(table, &WaitAnimationHandler, {kEvWaitAnimation});
  InstallHandler(table, &WaitMovieHandler, {kEvWaitMovie});
  InstallHandler(table, &TimerHandler, {kEvTimer});
  InstallHandler(table, &TimeStopHandler, {kEvTimeStop});
  InstallHandler(table, &EvTimeShiftHandler, {kEvEvTimeShift});
  // "while" never stands in compiled statements: its entry stays empty.
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvPortrait3D_Set, kEvPortrait3D_Release, kEvPortrait3D_Create, kEvPortrait3D_Close,
                  kEvPortrait3D_Anime, kEvSPMax_Recover, kEvRepairSkillCount, kEvCloseBlock, kEvEquipShield,
                  kEvTopicMenu, kEvPartyMenu, kEvAutoSave, kEvMPMenu});
}

const uint8_t* ExecTextFlowStatement(uint16_t opcode, const uint8_t* position, const uint8_t* next,
                                     ScriptFunc* function, StatementContext* context, const char* condition,
                                     CArrangeBase* owner, int32_t* advance) {
  *advance = 1;
  context->continueFlag = 1;
  switch (opcode) {
    case kEvElseIf:
      // An earlier branch of the chain was taken: skipped, the chain stays done.
      if (function->branchState == 0) return SkipBlock(function, next, false);
      [[fallthrough]];
    case kEvIf:
      if (EvalCondition(function, condition, owner) != 0) {
        function->branchState = 0;
        return OpenBlock(function, next, nullptr);
      }
      function->branchState = 1;
      return SkipBlock(function, next, false);
    case kEvElse:
      if (function->branchState != 0) return OpenBlock(function, next, nullptr);
      return SkipBlock(function, next, true);
    case kEvWhile:
      if (EvalCondition(function, condition, owner) == 0) return SkipBlock(function, next, false);
      function->branchState = 0;
      return OpenBlock(function, next, position);
    case kEvSwitch:
      return TextSwitch(function, next, condition, owner);
    case kEvBreak:
    case kEvCloseBlock: {
      // Outside any block both go on with the next statement.
      const uint8_t* after = LeaveBlock(function, opcode == kEvCloseBlock);
      return after != nullptr ? after : next;
    }
    default:
      return next;
  }
}

void ExecTextExecuteCmd(const ScriptArg* args, ScriptFunc* function, CArrangeBase* owner) {
  // word "(" a1 "," a2 ... "," a13 ")": empty texts keep their commas; a
  // command that does not fit the block starts nothing.
  char text[kExecuteCmdBytes];
  size_t used = 0;
  auto append = [&](const char* part) {
    const size_t n = std::strlen(part);
    if (used + n >= sizeof text) return false;
    std::memcpy(text + used, part, n);
    used += n;
    text[used] = '\0';
    return true;
  };
  bool fits = append(args[1].text) && append("(");
  for (int32_t k = 0; fits && k < kExecuteCmdArgs; ++k) fits = (k == 0 || append(",")) && append(args[2 + k].text);
  if (!fits || !append(")")) return;
  if (ScriptThreadSet* threads = Threads())
    threads->Start(text, ThreadId(args[0]), kThreadCommand, function->owner, 0, owner);
}

void ExecTextExecuteFunc(const ScriptArg* args, ScriptFunc*, CArrangeBase* owner) { StartFunctionThread(args, owner); }
