// Portrait and picture-panel commands: they fill the game object's portrait
// table and picture panels, whose own step animates and draws them. Every
// command finishes at once and lets the thread go on.
#include "script/commands/portrait_commands.h"

#include <algorithm>
#include <cstring>

#include "game/scene/game.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/paths.h"
#include "ui/picture_layers.h"
#include "ui/portrait.h"

namespace {

// Gives null while there is no game object. The portrait handlers test for that, skip their work
// and still finish the command, so a script runs on unchanged.
PortraitTable* Portraits() {
  CGame* game = GetGame();
  return game != nullptr ? &game->portraits : nullptr;
}
// The panel counterpart of Portraits(). The pointer leads into the game object itself, so fetch it
// anew in each command and do not keep it.
PictureLayers* Panels() {
  CGame* game = GetGame();
  return game != nullptr ? &game->pictureLayers : nullptr;
}


// 0..1 to a byte, clamped and truncated.
uint32_t UnitByte(float v) { return static_cast<uint32_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); }

// Argument 0 is the portrait slot and argument 1 the picture's name. The name goes through
// PortraitPicturePath, so a translated picture is taken from the language folder.
const uint8_t* PortraitLoadHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  if (PortraitTable* table = Portraits()) {
    PortraitLoad(table, ArgI(args, 0), PortraitPicturePath(args[1].text));
  }
  // This stands outside the test for the table. With no game object the load is skipped, but the
  // command must still finish so that the thread can move on.
  return CommandFinished(next, advance, context);
}

// Swaps the picture of a slot. The path is always built in the data folder here, without the
// language-folder choice that PortraitPicturePath makes for a load.
const uint8_t* PortraitChangeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  if (PortraitTable* table = Portraits())
    PortraitChange(table, ArgI(args, 0), GetPathRing().MakeDataPath(args[1].text), ArgI(args, 2));
  return CommandFinished(next, advance, context);
}

const uint8_t* PortraitUnloadHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  if (PortraitTable* table = Portraits()) PortraitUnload(table, ArgI(args, 0));
  return CommandFinished(next, advance, context);
}

// The colour arguments are 0xRRGGBB; bits above them OR into the opacity.
const uint8_t* PortraitCreateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  if (PortraitTable* table = Portraits()) {
    // Argument 7 is an opacity from 0 to 1 and becomes the top byte, above the colour of argument
    // 8. An opacity of 0.5 gives 127 (127.5 truncated), so with colour 0xFF8040 the tint is
    // 0x7FFF8040.
    const uint32_t tint = (UnitByte(ArgF(args, 7)) << 24) | static_cast<uint32_t>(ArgI(args, 8));
    // The glow has no opacity argument: its top byte is forced to 255, so 0x102030 becomes
    // 0xFF102030 whatever the script put above the colour.
    const uint32_t glow = static_cast<uint32_t>(ArgI(args, 9)) | 0xFF000000u;
    // Arguments 1 to 6 pass through in script order. Only the two colours are put together here,
    // which is why they are worked out first.
    PortraitCreate(table, ArgI(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3), ArgF(args, 4), ArgF(args, 5),
                   ArgF(args, 6), tint, glow);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* PortraitCloseHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  if (PortraitTable* table = Portraits()) PortraitClose(table, ArgI(args, 0));
  return CommandFinished(next, advance, context);
}

const uint8_t* PortraitAnimeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  if (PortraitTable* table = Portraits())
    PortraitAnimate(table, ArgI(args, 0), ArgI(args, 1), ArgF(args, 2), ArgF(args, 3), ArgF(args, 4), ArgF(args, 5),
                    ArgI(args, 6));
  return CommandFinished(next, advance, context);
}

// Writes the portrait's layer straight into the table, with no call into the portrait code. The
// slot check that guards the array therefore has to be made here.
const uint8_t* PortraitSetKomaHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  const int32_t slot = ArgI(args, 0);
  PortraitTable* table = Portraits();
  // The slot comes from the script and indexes the array directly, so it must lie in 0 to
  // kPortraitSlots - 1. Any other number changes nothing, and the command still finishes.
  if (table != nullptr && slot >= 0 && slot < kPortraitSlots) table->portraits[slot].layer = ArgI(args, 1);
  return CommandFinished(next, advance, context);
}

// Corners come as x, y pairs from the first argument on.
void ReadCorners(const ScriptArg* args, int32_t first, float cornerX[4], float cornerY[4]) {
  // Corner i reads arguments first + 2i and first + 2i + 1, eight in all. With first = 1, corner 3
  // reads arguments 7 and 8, and the caller's next free argument is 9.
  for (int32_t i = 0; i < 4; ++i) {
    cornerX[i] = ArgF(args, first + 2 * i);
    cornerY[i] = ArgF(args, first + 2 * i + 1);
  }
}

// The script's order differs from PanelCreate's: argument 0 is the panel, 1 to 8 the corners, 10
// and 11 two byte values, 12 and 13 two floats, while argument 9 is handed over last.
const uint8_t* CreateKomaHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels()) {
    float x[4], y[4];
    ReadCorners(args, 1, x, y);
    // The masks keep the low byte of arguments 10 and 11, so 256 becomes 0 and -1 becomes 255.
    PanelCreate(layers, ArgI(args, 0), x, y, ArgI(args, 10) & 0xFF, ArgI(args, 11) & 0xFF, ArgF(args, 12),
                ArgF(args, 13), ArgI(args, 9));
  }
  return CommandFinished(next, advance, context);
}

// Argument 1 goes to the end of the PanelClose call, after arguments 2 to 5, just as argument 9
// does when a panel is created. Keep this in mind when matching a script line to the call.
const uint8_t* CloseKomaHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels())
    PanelClose(layers, ArgI(args, 0), ArgI(args, 2) & 0xFF, ArgI(args, 3) & 0xFF, ArgF(args, 4), ArgF(args, 5),
               ArgI(args, 1));
  return CommandFinished(next, advance, context);
}

// Argument 1 is reduced to 0 or 1, so a script value of 5 counts as 1. Argument 2 is passed on
// whole.
const uint8_t* SetKomaInfoHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels())
    PanelSetFlags(layers, ArgI(args, 0), ArgI(args, 1) != 0 ? 1 : 0, ArgI(args, 2));
  return CommandFinished(next, advance, context);
}

const uint8_t* SetKomaColorHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels())
    PanelSetColours(layers, ArgI(args, 0), ArgI(args, 1), ArgI(args, 2), ArgI(args, 3), ArgI(args, 4),
                    ArgI(args, 5), ArgI(args, 6));
  return CommandFinished(next, advance, context);
}

// Moves a panel by three floats, arguments 2 to 4. MoveKomaHandler and MoveKomaExHandler differ in
// this: the second gives all four corners instead.
const uint8_t* MoveKomaHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels())
    PanelMove(layers, ArgI(args, 0), ArgI(args, 1), ArgF(args, 2), ArgF(args, 3), ArgF(args, 4), ArgI(args, 5));
  return CommandFinished(next, advance, context);
}

// Two integers come before the corners here, so they start at argument 2 and end at 9. The float
// and the integer that follow are therefore arguments 10 and 11, not 9 and 10.
const uint8_t* MoveKomaExHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels()) {
    float x[4], y[4];
    ReadCorners(args, 2, x, y);
    PanelMoveTo(layers, ArgI(args, 0), ArgI(args, 1), x, y, ArgF(args, 10), ArgI(args, 11));
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* VibratePortraitHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  // A hidden portrait is refused by clearing the local table pointer, so one test below covers
  // both that case and a missing game object. The range test has to come before the shown field is
  // read, since the slot indexes the array. A slot outside the range skips the shown test and
  // reaches PortraitShake as written.
  PortraitTable* table = Portraits();
  const int32_t slot = ArgI(args, 0);
  // A single portrait shakes only while shown.
  if (table != nullptr && slot >= 0 && slot < kPortraitSlots && table->portraits[slot].shown == 0) table = nullptr;
  if (table != nullptr)
    PortraitShake(table, slot, ArgI(args, 1), ArgI(args, 2), ArgI(args, 3), ArgI(args, 4), ArgI(args, 5),
                  ArgI(args, 6), ArgI(args, 7), ArgI(args, 8));
  return CommandFinished(next, advance, context);
}

// Unlike VibratePortraitHandler, this makes no test of whether the panel is shown and hands the
// eight arguments on unchanged.
const uint8_t* VibrateKomaHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  if (PictureLayers* layers = Panels())
    PanelShake(layers, ArgI(args, 0), ArgI(args, 1), ArgI(args, 2), ArgI(args, 3), ArgI(args, 4), ArgI(args, 5),
               ArgI(args, 6), ArgI(args, 7));
  return CommandFinished(next, advance, context);
}

}  // namespace

// The words are looked for anywhere in the text, folder part included, and case matters. So
// "face/p_1000_a" goes to the language folder and "face/p_3000" to the data folder. The text must
// not be null, as strstr reads it at once.
const char* PortraitPicturePath(const char* text) {
  PathRing& ring = GetPathRing();
  for (const char* word : {"p_1000", "p_2000", "bossname", "mapname", "topic"})
    if (std::strstr(text, word) != nullptr) return ring.MakeLangPath(text);
  return ring.MakeDataPath(text);
}

// The handlers above are private to this file, so a script reaches them only through the entries
// made here. A new handler needs its own line with the event word that calls it.
void InstallPortraitCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &PortraitLoadHandler, {kEvPortrait_Load});
  InstallHandler(table, &PortraitUnloadHandler, {kEvPortrait_Unload});
  InstallHandler(table, &PortraitCreateHandler, {kEvPortrait_Create});
  InstallHandler(table, &PortraitCloseHandler, {kEvPortrait_Close});
  InstallHandler(table, &PortraitAnimeHandler, {kEvPortrait_Anime});
  InstallHandler(table, &PortraitChangeHandler, {kEvPortrait_Change});
  InstallHandler(table, &PortraitSetKomaHandler, {kEvPortrait_SetKoma});
  InstallHandler(table, &CreateKomaHandler, {kEvCreateKoma});
  InstallHandler(table, &CloseKomaHandler, {kEvCloseKoma});
  InstallHandler(table, &SetKomaInfoHandler, {kEvSetKomaInfo});
  InstallHandler(table, &SetKomaColorHandler, {kEvSetKomaColor});
  InstallHandler(table, &MoveKomaHandler, {kEvMoveKoma});
  InstallHandler(table, &MoveKomaExHandler, {kEvMoveKomaEx});
  InstallHandler(table, &VibratePortraitHandler, {kEvVibratePortrait});
  InstallHandler(table, &VibrateKomaHandler, {kEvVibrateKoma});
}
