// Message and prompt commands: conversation lines, free texts, item notices
// and banners. A command posts text into one of the game scene's message
// windows; the window's own step types it out and closes it.
#include <cstring>

#include "actor/char_mgr.h"
#include "core/sys/format_check.h"
#include "core/sys/str_format.h"
#include "core/sys/time.h"
#include "core/table/text_db.h"
#include "field/party_char.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "render/sjis_cut.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/commands/message_commands.h"
#include "script/event_words.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/head_popup.h"
#include "ui/minimap_icon.h"
#include "ui/msg_window.h"

// Each handler does its work on the game scene and then tells the script thread what comes next:
// finished, finished but stop for this frame, or hold, which runs the same statement again later.
// Text goes into one of three message windows, so handlers meet through the state of those
// windows, chiefly whether one is visible or active. The talk commands hold until a window showing
// another speaker has gone. The item commands all pass through ShowItemNotice, which plays the
// sound, composes the text and fills the item window.
int32_t StandalonePromptPending = 0;

namespace {

// This and the next two are indices into the scene's messageWindows array.
constexpr int32_t kTalkWindow = 0;
constexpr int32_t kItemWindow = 1;
constexpr int32_t kNoticeWindow = 2;
constexpr int32_t kPromptSound = 4;
constexpr int32_t kItemGetSound = 37;
constexpr float kItemGetLock = 140.0f;
// The item-get sound is waited for before it plays: its state polled at
// most this many times, this many microseconds apart.
constexpr int32_t kSoundPolls = 500;
// 500 polls of 2000 microseconds make about one second of sleep before the wait gives up.
constexpr uint32_t kSoundPollMicros = 2000;
constexpr int32_t kPopupTicks = 90;
// The ids 660 to 667, both ends included, stand for eight money values; the range must stay as
// long as kValues in ComposeItemNotice, which is indexed by the distance from this id.
constexpr int32_t kMoneyItem = 660;
constexpr int32_t kMoneyItemLast = 667;
// Lies outside the item table, so it can have no record and takes a branch of its own in
// ComposeItemNotice.
constexpr int32_t kGaldItem = 10000;
constexpr int32_t kTextItemGet = 549;
constexpr int32_t kTextMoneyName = 550;
constexpr int32_t kTextMoney = 551;
constexpr int32_t kTextMoneyItem = 552;
constexpr int32_t kTextItems = 553;
constexpr int32_t kTextItem = 554;
// Bound of the item table: ids 0 to 2015 may index it.
constexpr int32_t kItemIds = 2016;
// Of the three duck states this is the one written here; ShowItemNotice leaves a state of 2 or 255
// as it is.
constexpr uint8_t kDuckMessage = 1;
constexpr uint8_t kDuckHeld = 2;
constexpr uint8_t kDuckUntouched = 255;
constexpr size_t kNoticeBytes = 256;
constexpr int32_t kPromptStartedWord = 0;  // scratch: the first run has been

// The statement is done, but the thread goes on in the next frame.
const uint8_t* StopForFrame(const uint8_t* next, int32_t* advance, StatementContext* context) {
  *advance = 1;
  context->continueFlag = 0;
  return next;
}

// Null while there is no game scene. The index is not checked, so callers pass one of the three
// window constants.
MsgWindow* Window(int32_t index) {
  GameMain* scene = GetGameMain();
  return scene != nullptr ? &scene->messageWindows[index] : nullptr;
}

void PlaySE(int32_t id) {
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
}

// A 32-byte name field cut as a window's name is, so that the two compare.
void WindowName(const void* field, char (&out)[kMsgNameBytes]) {
  // The extra zero byte ends a name that fills the whole field without a terminator. The field
  // must have kMsgNameBytes readable bytes, since all of them are copied.
  char whole[kMsgNameBytes + 1] = {};
  std::memcpy(whole, field, kMsgNameBytes);
  SjisCopyCut(out, sizeof out, whole);
}

// The party slot whose name is the text, or null.
const PartyCharacterSlot* PartySlotNamed(const char* name) {
  // The result points into the game's own party array, and the first slot that matches wins.
  CGame* game = GetGame();
  if (game == nullptr || name == nullptr) return nullptr;
  for (const PartyCharacterSlot& slot : game->partyChars.entries) {
    const auto* text = reinterpret_cast<const char*>(slot.params + kPcNameOffset);
    // The length test comes first because strcmp needs a terminated string: a field with no zero
    // in its 32 bytes is passed over instead of being read past its end.
    if (strnlen(text, 32) < 32 && std::strcmp(text, name) == 0) return &slot;
  }
  return nullptr;
}

// Starts closing the talk window and holds the statement until it has gone,
// while the speaker it shows differs from the one about to speak.
bool TalkWindowBusy(MsgWindow* window, const char* speaker) {
  // A window that is already gone needs no wait, and this is also what ends the hold once the
  // closing is over.
  if (!MsgWinIsVisible(window)) return false;
  // A window with a name override is never waited for. A null speaker counts as different from
  // whoever is shown, so a line by an unknown speaker also closes the old window first.
  if (window->nameOverride[0] == '\0' && (speaker == nullptr || std::strcmp(speaker, window->name) != 0)) {
    // Only starts the closing; the window stays visible until its own step is done. With "A" shown
    // and "B" about to speak, each run comes through here until the window is no longer visible,
    // and then B's text is set.
    window->active = 0;
    return true;
  }
  return false;
}

// Replaces the notice window's text at once, whatever it shows, and does not wait for the player;
// a script that wants that follows it with a prompt wait.
const uint8_t* MessageHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  MsgWinSetText(Window(kNoticeWindow), nullptr, args[0].text, nullptr, nullptr, 0);
  return StopForFrame(next, advance, context);
}

// Arguments: the frameless switch, x, y, then ten text lines starting at args[3]. Unlike
// TalkMesHandler it does not let an earlier speaker's window close first.
const uint8_t* Message2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  char text[kMsgTextBytes];
  JoinMessageLines(&args[3], 10, text, sizeof text);
  if (MsgWindow* window = Window(kTalkWindow)) {
    MsgWinSetName(window, nullptr);
    MsgWinSetText(window, nullptr, text, nullptr, nullptr, 1);
    // The script's integers are narrowed to the window's 16-bit position, so values outside -32768
    // to 32767 do not survive.
    window->x = static_cast<int16_t>(GetArgInt(args[1].value));
    window->y = static_cast<int16_t>(GetArgInt(args[2].value));
    window->frameless = static_cast<uint8_t>(GetArgInt(args[0].value));
  }
  return StopForFrame(next, advance, context);
}

// The speaker is looked for among the script's characters first and among the party slots only
// when that fails. A hold runs the whole statement again, so the lookup is repeated on each run
// until the window is free.
const uint8_t* TalkMesHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandFinished(next, advance, context);
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  const PartyCharacterSlot* slot = c == nullptr ? PartySlotNamed(args[0].text) : nullptr;
  // A party slot's display name is its type name.
  char speaker[kMsgNameBytes] = {};
  // The name must be cut exactly as the window cuts its own, or a long name would never compare
  // equal and the window would close between two lines of the same speaker.
  if (c != nullptr) WindowName(c->typeName, speaker);
  if (slot != nullptr) WindowName(slot->params + kPcTypeNameOffset, speaker);
  MsgWindow* window = &scene->messageWindows[kTalkWindow];
  // Has to come before the text is set, because both speakers share one window and the new line
  // would otherwise replace the old one while it is still closing.
  if (TalkWindowBusy(window, c != nullptr || slot != nullptr ? speaker : nullptr)) return CommandHolds(next, advance);
  // A party slot has no character object to hand over, so its name goes in as text. The other
  // branch also serves a speaker that was not found, with a null character.
  if (slot != nullptr)
    MsgWinSetText(window, speaker, args[1].text, args[2].text, args[3].text, 0);
  else
    MsgWinSetSpeaker(window, c, args[1].text, args[2].text, args[3].text, 0);
  return CommandFinished(next, advance, context);
}

// Changes the talk window's name, but lets a visible window with another name close first. When
// the new or the shown name is empty, or both are equal, the name is set at once.
const uint8_t* SetNameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandFinished(next, advance, context);
  MsgWindow* window = &scene->messageWindows[kTalkWindow];
  const char* name = args[0].text;
  const char* shown = MsgWinShownName(window);
  if (MsgWinIsVisible(window) && name[0] != '\0' && shown[0] != '\0' && std::strcmp(shown, name) != 0) {
    window->active = 0;
    return CommandHolds(next, advance);
  }
  MsgWinSetName(window, name);
  return CommandFinished(next, advance, context);
}

// Waits for the player in one of two ways: with windows active, until every one has become
// inactive; with none, until a confirm key or a tap. Which of them applies is settled on the first
// run.
const uint8_t* WaitPromptHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg*, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  bool any = false;
  if (scene != nullptr) {
    for (MsgWindow& window : scene->messageWindows) {
      if (window.active == 0) continue;
      // Set again on each run, so a window that becomes active during the wait gets its prompt
      // too.
      window.prompt = 1;
      any = true;
    }
  }
  // The first run always holds and reads no input, so a key triggered in that same run does not
  // confirm the wait.
  if (context->scratch[kPromptStartedWord] == 0) {
    context->scratch[kPromptStartedWord] = 1;
    StandalonePromptPending = any ? 0 : 1;
    return CommandHolds(next, advance);
  }
  if (StandalonePromptPending == 1) {
    const CGLOBAL* global = GetGlobalObject();
    const bool tap = global != nullptr && global->gesture.tapped != 0;
    // Input is read here only for the standalone wait. An open window is closed elsewhere, and
    // this handler just sees its active mark go.
    if (IsActionTrigger("Enter", 0) || IsActionTrigger("Back", 0) || tap) {
      StandalonePromptPending = 0;
      PlaySE(kPromptSound);
    }
  }
  // Both conditions must be met: if a window becomes active during a standalone wait, the
  // statement holds until the key has come and the window is inactive. A key taken just above can
  // finish the statement in the same run.
  if (!any && StandalonePromptPending == 0) return CommandFinished(next, advance, context);
  return CommandHolds(next, advance);
}

// Starts the closing of all windows without waiting for them to vanish. WaitPromptHandler tests
// the same active mark, so it sees them as closed at once, but a standalone wait goes on because
// its pending word is not touched.
const uint8_t* ClosePromptHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    for (MsgWindow& window : scene->messageWindows) window.active = 0;
  return CommandFinished(next, advance, context);
}

const uint8_t* ShowMinipopHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  MinimapIconSetHidden(GetArgInt(args[0].value), GetArgInt(args[1].value));
  return CommandFinished(next, advance, context);
}

// The plain form is kind 0: the item-get sound, the lowered music and the key lock, with the
// system's own text.
const uint8_t* GetItemMessageHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  ShowItemNotice(GetArgInt(args[0].value), GetArgInt(args[1].value), 0, GetText(kTextItemGet), 0, 0);
  return CommandFinished(next, advance, context);
}

const uint8_t* GetItemMessageExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                       ScriptArg* args, CArrangeBase*) {
  ShowItemNotice(GetArgInt(args[0].value), GetArgInt(args[1].value), GetArgInt(args[2].value),
                 GetText(kTextItemGet), 0, 0);
  return CommandFinished(next, advance, context);
}

// The full form: the script supplies the text as well as the kind, the switch that leaves out the
// key lock and the one that keeps the music lowered.
const uint8_t* GetItemMessageExPlusHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                           StatementContext* context, ScriptArg* args, CArrangeBase*) {
  ShowItemNotice(GetArgInt(args[0].value), GetArgInt(args[1].value), GetArgInt(args[2].value), args[3].text,
                 GetArgInt(args[4].value), GetArgInt(args[5].value));
  return CommandFinished(next, advance, context);
}

const uint8_t* BtlPopupHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  CCharMgr* c = FindScriptChar(args[0].text, nullptr);
  HeadPopupShow(0, c, args[1].text, nullptr, nullptr, kPopupTicks);
  return CommandFinished(next, advance, context);
}

const uint8_t* SetPlaceNameHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) SjisCopyCut(scene->mapName, sizeof scene->mapName, args[0].text);
  return CommandFinished(next, advance, context);
}

const uint8_t* CmdVisualName(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (CGame* game = GetGame())
    game->visualName.ShowVisualName(GetPathRing().MakeLangPath(args[0].text), GetArgInt(args[1].value));
  return CommandFinished(next, advance, context);
}

}  // namespace

void JoinMessageLines(const ScriptArg* lines, int32_t count, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  out[0] = '\0';
  // Stays -1 when all lines are empty, which skips both steps below and leaves the text empty.
  int32_t last = -1;
  for (int32_t i = 0; i < count; ++i)
    if (lines[i].text[0] != '\0') last = i;
  // Lines before the last non-empty one each get a line feed, empty or not. "A", "", "B", "" gives
  // last = 2 and the text "A", two line feeds, "B".
  for (int32_t i = 0; i < last; ++i) {
    SjisAppendCut(out, capacity, lines[i].text);
    SjisAppendCut(out, capacity, "\n");
  }
  if (last >= 0) SjisAppendCut(out, capacity, lines[last].text);
}

// Picks one of four forms by item id: a money value, the 10000 item, a named item with a count of
// at least 1, or the bare text. Each format is checked against the arguments before use, because a
// format that expects others would make StrFormat read them as the wrong type.
void ComposeItemNotice(int32_t item, int32_t count, const char* text, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  if (text == nullptr) text = "";
  const bool english = IsEnglish();
  const ItemRecord* record = nullptr;
  // The id is checked before it is used as an index; outside the table the record stays null and
  // the named-item branch is skipped.
  if (CGame* game = GetGame(); game != nullptr && game->items.records != nullptr && item >= 0 && item < kItemIds)
    record = &game->items.records[item];
  const char* format = nullptr;
  // Stays negative until a format has been applied, so every path that formats nothing ends in the
  // fallback at the bottom.
  int written = -1;
  if (item >= kMoneyItem && item <= kMoneyItemLast) {
    static constexpr int32_t kValues[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
    // Item 662 with count 3 takes kValues[2], which is 10, and shows 30. The product is made in 64
    // bits so that the multiplication itself cannot overflow; the format's integer then takes its
    // low 32 bits.
    const int64_t amount = static_cast<int64_t>(count) * kValues[item - kMoneyItem];
    const auto shown = static_cast<int32_t>(amount);
    format = GetText(kTextMoney);
    // English puts the text before the amount, the other languages after it, so the argument order
    // and the pattern checked change together.
    if (english && FormatTakes(format, "sd")) written = StrFormat(out, capacity, format, text, shown);
    if (!english && FormatTakes(format, "ds")) written = StrFormat(out, capacity, format, shown, text);
  } else if (item == kGaldItem) {
    format = GetText(kTextMoneyItem);
    // This form names the money from the system texts and has one argument order for all
    // languages; the caller's text is used only if the format does not fit.
    if (FormatTakes(format, "sd")) written = StrFormat(out, capacity, format, GetText(kTextMoneyName), count);
  } else if (record != nullptr && record->name != nullptr && count > 0) {
    const int32_t icon = record->iconNo;
    const char* name = record->name;
    // The count is shown only from two upward. For two, English passes text, icon, name, count,
    // and the others icon, name, count, text; for one, the count drops out of both orders.
    if (count > 1) {
      format = GetText(kTextItems);
      if (english && FormatTakes(format, "sdsd")) written = StrFormat(out, capacity, format, text, icon, name, count);
      if (!english && FormatTakes(format, "dsds")) written = StrFormat(out, capacity, format, icon, name, count, text);
    } else {
      format = GetText(kTextItem);
      if (english && FormatTakes(format, "sds")) written = StrFormat(out, capacity, format, text, icon, name);
      if (!english && FormatTakes(format, "dss")) written = StrFormat(out, capacity, format, icon, name, text);
    }
  }
  // No format, or one that does not fit its arguments: the text alone.
  if (written < 0) SjisCopyCut(out, capacity, text);
}

namespace {

// Queues the sound's load and waits until its state is loaded (1) or
// ready (2), or the polls run out.
void WaitForSound(SoundTable& sounds, int32_t id) {
  sounds.PreloadSE(id, 0);
  // Sleeps on the calling thread, which stands still for the whole wait. Running out of polls is
  // not reported, so the caller plays the sound either way.
  for (int32_t poll = 0; poll < kSoundPolls; ++poll) {
    const int32_t state = sounds.CheckSEFile(id);
    if (state == 1 || state == 2) return;
    SleepMicro(kSoundPollMicros, 1);
  }
}

}  // namespace

// The sound comes first and needs no scene; the text is composed and shown afterwards, and only
// when there is an item window. An unknown kind is silent but still shows its text.
void ShowItemNotice(int32_t item, int32_t count, int32_t kind, const char* text, int32_t noLock, int32_t keepMusic) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  float lock = 0.0f;
  switch (kind) {
    case 0:
      if (game != nullptr) WaitForSound(game->soundTable, kItemGetSound);
      PlaySE(kItemGetSound);
      // The music is marked as lowered for a message only if its state is neither untouched nor
      // held, so those two survive the notice.
      if (scene != nullptr && scene->BgmDuckState != kDuckUntouched && scene->BgmDuckState != kDuckHeld)
        scene->BgmDuckState = kDuckMessage;
      lock = kItemGetLock;
      break;
    case 1: PlaySE(36); break;
    case 2: PlaySE(10); break;
    default: break;
  }
  char notice[kNoticeBytes];
  ComposeItemNotice(item, count, text, notice, sizeof notice);
  MsgWindow* window = Window(kItemWindow);
  if (window == nullptr) return;
  MsgWinSetText(window, "", notice, nullptr, nullptr, 0);
  // Kinds other than 0 write a lock of zero here, which ends a lock left by an earlier notice.
  // With noLock set, the window's present lock stays as it was.
  if (noLock == 0) window->inputLock = lock;
  // Only ever switched on here; a zero argument does not clear a mark set before.
  if (keepMusic != 0) window->keepMusicDucked = 1;
}

// Ties each event word to its handler. Most handlers are local to this file, so a new one can be
// reached only after it has been entered here.
void InstallMessageCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &MessageHandler, {kEvMessage});
  InstallHandler(table, &Message2Handler, {kEvMessage2});
  InstallHandler(table, &TalkMesHandler, {kEvTalkMes});
  InstallHandler(table, &SetNameHandler, {kEvSetName});
  InstallHandler(table, &WaitPromptHandler, {kEvWaitPrompt});
  InstallHandler(table, &ClosePromptHandler, {kEvClosePrompt});
  InstallHandler(table, &ShowMinipopHandler, {kEvShowMinipop});
  InstallHandler(table, &GetItemMessageHandler, {kEvGetItemMessage});
  InstallHandler(table, &GetItemMessageExHandler, {kEvGetItemMessageEx});
  InstallHandler(table, &GetItemMessageExPlusHandler, {kEvGetItemMessageExPlus});
  // The word is accepted so that scripts using it run on, but it does nothing.
  InstallHandler(table, &CommonNoOpHandler, {kEvAddItemLog});
  InstallHandler(table, &BtlPopupHandler, {kEvBtlPopup});
  InstallHandler(table, &SetPlaceNameHandler, {kEvSetPlaceName});
  InstallHandler(table, &CmdVisualName, {kEvVisualName});
}
