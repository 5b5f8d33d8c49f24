/*
 * Runs the picture puzzles: jigsaw, flip board, balance and rotation lock. A table read from a
 * file supplies the records; OpenPuzzle checks one, builds its piece array and takes over the
 * scene's window and, if asked, the music. After that UpdatePuzzle gathers input once a tick and
 * UpdatePuzzleWith moves pieces, tests for the solution and handles leaving, while DrawPuzzle
 * shows the result. InitPuzzle must come first, since it sets the game and table the rest rely on.
 * Closing is a fade-out followed by ReleaseAll, which hands back pictures, memory, window and
 * music.
 */
#include "game/events/puzzle.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/math/math_constants.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/whole_file.h"
#include "effect/scene_fade.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_panel.h"
#include "platform/crt.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "core/table/text_db.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/hud_frame.h"

namespace {

constexpr uint32_t kMagicLow = 0x5034524Bu;   // "KR4P" read little-endian
constexpr uint32_t kMagicHigh = 0x485A5A55u;  // "UZZH"

// An eighth of a full turn, 45 degrees: the step of the rotation lock, which has eight positions.
constexpr float kQuarter = kPi / 4.0f;
constexpr float kDegree = kPi / 180.0f;
// Pictures are laid out for the 960-wide screen: half of a picture pixel is
// one screen unit.
constexpr float kScreenScale = 1.0f;
constexpr float kScreenHeight = 272.0f;

// Longer than the 15 frames of the fade-out, so the pictures are released after the screen has
// gone dark.
constexpr float kEndFrames = 30.0f;
constexpr float kCompleteFrames = 60.0f;
constexpr int32_t kFadeOutFrames = 15;
constexpr int32_t kFadeOutMode = 2;
constexpr int32_t kFadeInMode = 0;
constexpr int32_t kMusicFade = 30;
constexpr int32_t kPuzzleMusic = 6;

constexpr float kTrayLeft = 426.0f;
constexpr float kTrayX = 451.0f;  // centre of the tray slots, x 427..475
constexpr float kSlotTop = 16.0f;
constexpr float kSlotStep = 48.0f;
// Also the right limit for a piece carried by the pad. It lies left of the tray edge at 426, so
// such a piece cannot be dropped into the tray by position.
constexpr float kPadTakeX = 376.0f;
constexpr float kPadStep = 5.0f;
constexpr float kPadTurn = 0.1f;
constexpr float kSnapDistance = 10.0f;
// The snap tolerance: a jigsaw piece must be less than 10 units off on both axes and less than 8
// degrees off upright.
constexpr float kSnapAngle = 8.0f * kDegree;
constexpr float kFlipFrames = 5.0f;
constexpr float kSettleMax = 4.0f;
constexpr float kGlowWrap = 15.0f;
constexpr float kLockTurnTicks = 7.0f;
constexpr float kStickThreshold = 64.0f;
// Weight units per tick: after a piece of weight 10 is put down, the needle needs 40 ticks to
// catch up.
constexpr float kNeedleSpeed = 0.25f;
// The scale pan's width around the screen centre.
constexpr float kPanLeft = 120.0f;
constexpr float kPanRight = 360.0f;
constexpr int32_t kHelpTextSize = 16;

// Sound effects.
constexpr int32_t kSeTake = 0;
constexpr int32_t kSeCancel = 1;
constexpr int32_t kSeCursor = 2;
constexpr int32_t kSeRefused = 6;
constexpr int32_t kSeSnap = 17;
constexpr int32_t kSeDone = 18;
constexpr int32_t kSeFlip = 700;
constexpr int32_t kSeSettle = 701;
constexpr int32_t kSePan = 702;
constexpr int32_t kSeLockStep = 703;

int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }

// Where the table at `at` ends: the nearest of the other two that begins
// after it, else the end of the file.
uint32_t SectionEnd(uint32_t at, uint32_t other1, uint32_t other2, uint32_t size) {
  // With tables at 64, 256 and 1024 in a file of 2048 bytes, the one at 256 ends at 1024 and the
  // one at 1024 ends at 2048. A table that starts at the same offset does not count as the next
  // one.
  uint32_t end = size;
  if (other1 > at && other1 < end) end = other1;
  if (other2 > at && other2 < end) end = other2;
  return end;
}

// Flag base + i; past the flags (which read as 0 and take no writes) when
// the sum leaves them.
uint32_t LockFlag(const PuzzleRecord& record, int32_t index) {
  // The sum is made in 64 bits because the base comes from the file and could overflow 32.
  const int64_t flag = int64_t{record.flagBase} + index;
  return flag >= 0 && flag < kGameFlagCount ? static_cast<uint32_t>(flag) : kGameFlagCount;
}

// The same rectangle that DrawPuzzle frames as the back button; change both together.
bool InBackButton(float x, float y) { return x >= 6.0f && x <= 22.0f && y >= 250.0f && y <= 266.0f; }

// Reverses the step that EaseLockTile stores: flag 3 is 90 degrees, flag 7 is 270, which wraps to
// -90. Flag 1 and values outside 1 to 8 give 0.
float StartAngleFromFlag(uint32_t value) {
  return value >= 2 && value <= 8 ? WrapAngle(static_cast<float>(value - 1) * kQuarter) : 0.0f;
}

}  // namespace

// ---- table ----------------------------------------------------------------------

int32_t PuzzleTable::LoadPuzzleTable(const char* path) {
  Release();
  uint32_t size = 0;
  uint8_t* bytes = ReadWholeFile(path, 0, "PuzTable", kMemFront, &size);
  if (bytes == nullptr) return 0;
  return AdoptPuzzleTable(bytes, size);
}

// Takes ownership of the bytes in both outcomes: a refused table is freed here, an accepted one by
// Release. They must therefore come from an allocator that MemFree serves, and the caller must not
// touch them after a refusal.
int32_t PuzzleTable::AdoptPuzzleTable(uint8_t* bytes, uint32_t fileSize) {
  Release();
  if (bytes == nullptr) return 0;
  auto refuse = [bytes] {
    MemFree(bytes);
    return 0;
  };
  if (fileSize < kPuzzleHeaderBytes) return refuse();
  if (LoadLe32(bytes) != kMagicLow || LoadLe32(bytes + 4) != kMagicHigh) return refuse();
  const uint32_t count = LoadLe32(bytes + 16);
  const uint32_t poolAt = LoadLe32(bytes + 20);
  const uint32_t piecesAt = LoadLe32(bytes + 24);
  const uint32_t puzzlesAt = LoadLe32(bytes + 28);
  // These limits come first so that the subtraction in the next test cannot wrap below zero. That
  // test divides instead of multiplying, so a huge count cannot overflow.
  if (poolAt > fileSize || piecesAt > fileSize || puzzlesAt > fileSize) return refuse();
  if (count > (fileSize - puzzlesAt) / kPuzzleRecordBytes) return refuse();
  // The members are set only once the checks have passed, so a refused file leaves an empty table.
  data = bytes;
  size = fileSize;
  pool = reinterpret_cast<const char*>(bytes + poolAt);
  pieces = bytes + piecesAt;
  puzzles = bytes + puzzlesAt;
  puzzleCount = static_cast<int32_t>(count);
  // The piece table has no count of its own: it ends where the next table
  // begins, else at the end of the file.
  pieceCount = static_cast<int32_t>((SectionEnd(piecesAt, poolAt, puzzlesAt, fileSize) - piecesAt) /
                                    kPuzzlePieceRecordBytes);
  // Name relies on this size to keep its search for a terminator inside the pool.
  poolBytes = SectionEnd(poolAt, piecesAt, puzzlesAt, fileSize) - poolAt;
  return 1;
}

void PuzzleTable::Release() {
  // Pool, pieces and puzzles point into this one block, so a single free covers them and the reset
  // drops them together.
  if (data != nullptr) MemFree(data);
  *this = PuzzleTable{};
}

// Fields are read one by one as little-endian words, which needs no alignment of the file data.
// The word at byte 32 is passed over. On false the output is not written.
bool PuzzleTable::GetPuzzle(int32_t index, PuzzleRecord* out) const {
  if (data == nullptr || index < 0 || index >= puzzleCount) return false;
  const uint8_t* p = puzzles + static_cast<size_t>(index) * kPuzzleRecordBytes;
  out->id = ReadI32(p);
  out->nameOffset = ReadI32(p + 4);
  out->flagBase = ReadI32(p + 8);
  out->options = LoadLe32(p + 12);
  out->pieceCount = ReadI32(p + 16);
  out->firstPiece = ReadI32(p + 20);
  out->startSolved = ReadI32(p + 24);
  out->kind = ReadI32(p + 28);
  out->music = ReadI32(p + 36);
  return true;
}

bool PuzzleTable::GetPiece(int32_t index, PuzzlePieceRecord* out) const {
  if (data == nullptr || index < 0 || index >= pieceCount) return false;
  const uint8_t* p = pieces + static_cast<size_t>(index) * kPuzzlePieceRecordBytes;
  // The order of this list is the order of the words in the file; moving an entry changes what is
  // read.
  int32_t* fields[] = {&out->ownerFlag, &out->nameOffset, &out->width,     &out->height,
                       &out->hitLeft,   &out->hitTop,     &out->hitRight,  &out->hitBottom,
                       &out->ringInner, &out->ringOuter,  &out->solvedX,   &out->solvedY};
  for (int32_t* field : fields) {
    *field = ReadI32(p);
    p += 4;
  }
  return true;
}

// Returns a name only if its terminator lies inside the pool, so callers can treat the result as
// an ordinary string. A null result makes OpenPuzzle refuse the record.
const char* PuzzleTable::Name(int32_t offset) const {
  if (data == nullptr || offset < 0) return nullptr;
  const uint32_t room = poolBytes;
  if (static_cast<uint32_t>(offset) >= room) return nullptr;
  const char* name = pool + offset;
  return std::memchr(name, 0, room - static_cast<uint32_t>(offset)) != nullptr ? name : nullptr;
}

// ---- opening and closing ----------------------------------------------------------

void PuzzleState::InitPuzzle(CGame* owner) {
  // The sound hook and the two drawing links are kept across the reset. Any open puzzle should be
  // closed before this, because the reset overwrites the piece pointer without going through
  // ReleaseAll.
  PuzzleSoundHook hook = soundHook;
  GraphicSystem* graphics = kernel;
  CTexMgr* textures = tex;
  *this = PuzzleState{};
  game = owner;
  kernel = graphics;
  tex = textures;
  soundHook = hook;
  table = owner != nullptr ? &owner->puzzleTable : nullptr;
  // For pictures, pieces and timers here, -1 means none, since 0 is a valid index and a valid
  // time.
  background = -1;
  heldPiece = -1;
  endTimer = -1.0f;
  turningPiece = -1;
}

void PuzzleState::LinkDrawing(GraphicSystem* graphics, CTexMgr* textures) {
  kernel = graphics;
  tex = textures;
}

void PuzzleState::PlaySe(int32_t id) {
  // A hook takes the sound in place of the game's own table.
  if (soundHook != nullptr) {
    soundHook(id);
  } else if (game != nullptr) {
    game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 0);
  }
}

namespace {

int32_t LoadPicture(CTexMgr* tex, const char* name) {
  if (tex == nullptr) return -1;
  char relative[160];
  std::snprintf(relative, sizeof relative, "puzzle/%s.itp", name);
  return tex->LoadFile(GetPathRing().MakeDataPath(relative), 0, 0);
}

// Draws recorded this frame may still use the picture.
void ReleasePicture(CTexMgr* tex, int32_t& slot) {
  if (slot < 0) return;
  CGLOBAL* global = GetGlobalObject();
  if (global != nullptr) {
    global->AtodeReleaseTexture(slot);
  } else if (tex != nullptr) {
    tex->Release(slot, 0);
  }
  // With the slot at -1 a second release of the same picture does nothing.
  slot = -1;
}

}  // namespace

// Everything that can be refused is checked, and the array allocated, before the running puzzle is
// closed. A failed call therefore leaves that puzzle as it was.
int32_t PuzzleState::OpenPuzzle(int32_t id) {
  if (game == nullptr || table == nullptr) return 0;
  PuzzleRecord found{};
  bool have = false;
  for (int32_t i = 0; i < table->puzzleCount && !have; ++i) {
    have = table->GetPuzzle(i, &found) && found.id == id;
  }
  if (!have) return 0;
  // A damaged record is refused before anything changes.
  if (found.pieceCount < 0 || found.firstPiece < 0 || found.firstPiece > table->pieceCount ||
      found.pieceCount > table->pieceCount - found.firstPiece) {
    return 0;
  }
  if (table->Name(found.nameOffset) == nullptr) return 0;
  // Checks the pieces and their names up front, so the loading loop further down can use both
  // without testing again.
  for (int32_t i = 0; i < found.pieceCount; ++i) {
    PuzzlePieceRecord r{};
    if (!table->GetPiece(found.firstPiece + i, &r) || table->Name(r.nameOffset) == nullptr) return 0;
  }
  // The size is worked out in 64 bits and limited to 31, so the narrowing below loses nothing.
  const uint64_t wanted = static_cast<uint64_t>(found.pieceCount) * sizeof(PuzzlePiece);
  if (wanted > 0x7FFFFFFFu) return 0;
  const auto bytes = static_cast<uint32_t>(wanted);
  // A puzzle without pieces still asks for one byte, so that null keeps meaning failure.
  auto* array = static_cast<PuzzlePiece*>(MemAllocBack(bytes > 0 ? bytes : 1, "PUZPIECE"));
  if (array == nullptr) return 0;

  // Closing also puts back the music the old puzzle had replaced, before the current track is
  // noted further down as the one to restore.
  if (running != 0) ClosePuzzle();
  record = found;
  pieces = array;
  pieceCount = found.pieceCount;
  // Clearing gives the fields not set in the loop below, such as held, placed and the glow timers,
  // their starting value of 0.
  std::memset(pieces, 0, bytes);

  scene = game->gameMain;
  if (scene != nullptr) {
    scene->window = this;
    scene->windowKind = kWindowKindPuzzle;
  }
  background = LoadPicture(tex, table->Name(record.nameOffset));

  for (int32_t i = 0; i < pieceCount; ++i) {
    PuzzlePiece& p = pieces[i];
    table->GetPiece(record.firstPiece + i, &p.record);
    const PuzzlePieceRecord& r = p.record;
    // An owner flag of -1 marks a piece that needs no flag and is there from the start.
    p.owned = r.ownerFlag == -1 ? 1 : static_cast<int32_t>(game->flags.GetFlag(static_cast<uint32_t>(r.ownerFlag)));
    p.flipped = (record.options & kPuzzleFlip) != 0 ? crt::rand() % 2 : 0;
    p.angle = (record.options & kPuzzleTurn) != 0
                  ? static_cast<float>(crt::rand()) * (2.0f * kPi) / static_cast<float>(crt::kRandMax + 1)
                  : 0.0f;
    p.picture = LoadPicture(tex, table->Name(r.nameOffset));
    p.halfWidth = static_cast<int32_t>(std::lround(static_cast<float>(r.width) * kScreenScale * 0.5f));
    // The result is rounded to a whole unit, halves upwards: a height of 96 gives 48 and 97 gives
    // 49.
    p.halfHeight = static_cast<int32_t>(std::lround(static_cast<float>(r.height) * kScreenScale * 0.5f));
    p.flipTimer = -1.0f;

    // Off the board, the pieces line the left or right edge.
    const int32_t coin = crt::rand() % 2;
    const int32_t edge = crt::rand() % 40;
    // The edge offset applies to the hit box, not the centre. With hitLeft -30 and edge 10 the
    // centre is at 40 and the box starts at 10; on the right, the box ends 0 to 39 units before
    // 480.
    p.x = static_cast<float>(coin != 0 ? int64_t{edge} - r.hitLeft : 480 - int64_t{r.hitRight} - edge);
    // A piece 272 or more tall has no room to vary: it starts at its top.
    const int64_t span = int64_t{r.hitTop} - r.hitBottom + 272;
    // Drawn even if the piece has no room to vary, so the number of random draws does not depend
    // on its height. For a hit box 72 high the span is 200 and its top lands at 0 to 199.
    const int32_t roll = crt::rand();
    p.y = static_cast<float>((span > 0 ? roll % span : 0) - int64_t{r.hitTop});
    if (record.startSolved != 0) {
      p.x = static_cast<float>(r.solvedX) * kScreenScale * 0.5f;
      p.y = static_cast<float>(r.solvedY) * kScreenScale * 0.5f;
      p.inTray = 0;
    } else {
      p.inTray = 1;
    }
  }
  if (record.kind == kPuzzleFlipBoard) {
    // Turns over all tiles but the centre one. IsPiecePlaced wants the corners turned and the plus
    // shape not, so without a random flip the four tiles beside the centre are the wrong ones.
    for (int32_t i = 0; i < pieceCount; ++i) {
      if (i != 4) pieces[i].flipped ^= 1;
    }
  } else if (record.kind == kPuzzleRotationLock) {
    for (int32_t i = 0; i < pieceCount; ++i) {
      // The lock opens at the positions its flags hold, which are those it was last left in.
      pieces[i].angle = StartAngleFromFlag(game->flags.GetFlag(LockFlag(record, i)));
    }
  }

  running = 1;
  heldPiece = -1;
  completionTimer = 0.0f;
  solvedLatch = 0;
  endTimer = -1.0f;
  turnTotal = 0.0f;
  blinkTimer = 0.0f;
  needle = 0.0f;
  cursor = 0;
  turningPiece = -1;
  padHolds = 0;
  balanceSolved = 0;
  // With an empty last input, a button already down on the first tick counts as a fresh press.
  last = PuzzleInput{};
  // Both values must be read before the music is switched, as ReleaseAll restores from them.
  savedMusic = game->bgm.GetCurrentBGM();
  savedRequest = game->PendingBgm;
  musicSwitched = record.music != 0 ? 1 : 0;
  if (musicSwitched != 0) {
    game->bgm.StopBGM(kMusicFade);
    game->bgm.StartBGM(kPuzzleMusic, 0, 0, 0);
  }
  padMode = record.kind == kPuzzleFlipBoard ? 4 : record.kind == kPuzzleRotationLock ? 2 : 0;
  return 1;
}

// Can be called again without harm: the music mark, picture slots, piece pointer and scene pointer
// are reset along the way. The pictures go before the array, because their slots are stored in it.
void PuzzleState::ReleaseAll() {
  if (musicSwitched != 0 && game != nullptr) {
    game->bgm.StopBGM(kMusicFade);
    if (savedMusic > 0) game->bgm.StartBGM(savedMusic, 0, 0, 0);
    game->PendingBgm = static_cast<int16_t>(savedRequest);
  }
  musicSwitched = 0;
  for (int32_t i = 0; i < pieceCount && pieces != nullptr; ++i) ReleasePicture(tex, pieces[i].picture);
  ReleasePicture(tex, background);
  if (pieces != nullptr) MemFree(pieces);
  pieces = nullptr;
  pieceCount = 0;
  // The scene's window is cleared only if it is still this puzzle, so a window opened since then
  // stays.
  if (scene != nullptr && scene->window == this) {
    scene->window = nullptr;
    scene->windowKind = 0;
  }
  scene = nullptr;
  running = 0;
  heldPiece = -1;
  endTimer = -1.0f;
  pointerInUse = 0;
}

void PuzzleState::ClosePuzzle() { ReleaseAll(); }

// ---- a tick -----------------------------------------------------------------------

int32_t PuzzleState::UpdatePuzzle() {
  // Fields not filled below stay 0, so without an input manager or touch panel the tick still
  // runs, with nothing pressed.
  PuzzleInput in{};
  CInputMgr* input = GetInputMgr();
  if (input != nullptr) {
    in.back = IsActionTrigger("Back", 0);
    in.enter = IsActionTrigger("Enter", 0);
    in.up = IsActionRepeat("Up", 0) || IsActionRepeat("LS_U", 0);
    in.down_ = IsActionRepeat("Down", 0) || IsActionRepeat("LS_D", 0);
    in.left = IsActionRepeat("Left", 0) || IsActionRepeat("LS_L", 0);
    in.right = IsActionRepeat("Right", 0) || IsActionRepeat("LS_R", 0);
    in.heldUp = IsActionHeld("Up", 0);
    in.heldDown = IsActionHeld("Down", 0);
    in.heldLeft = IsActionHeld("Left", 0);
    in.heldRight = IsActionHeld("Right", 0);
    in.leftStickX = GetLeftStickX(0);
    in.leftStickY = GetLeftStickY(0);
    in.rightStickX = GetRightStickX(0);
    in.rightStickY = GetRightStickY(0);
    // The mouse button alone gives no position: pointerInUse stays 0 unless the touch panel
    // delivers a sample, and without it nothing can be picked up.
    in.down = IsMouseButtonHeld(kMouseLeft) ? 1 : 0;
  }
  if (game != nullptr && game->touch != nullptr) {
    int32_t touchId = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (game->touch->GetTouchSample(0, 0, &touchId, &x, &y, &z) != 0) {
      in.pointerInUse = 1;
      in.down = 1;
      in.x = x;
      in.y = y;
    }
  }
  return UpdatePuzzleWith(in);
}

// Starts a flip for the tile and its direct neighbours in the 3 by 3 grid: index 4 affects 1, 3,
// 4, 5 and 7, index 0 affects 0, 1 and 3. The face changes later in UpdatePuzzleWith, when the
// timer runs out; flipping a tile again before that restarts its timer and counts once.
void PuzzleState::FlipPlus(int32_t index) {
  const int32_t row = index / 3;
  const int32_t column = index % 3;
  for (int32_t i = 0; i < pieceCount; ++i) {
    // On a board of fewer than nine pieces the missing neighbours are skipped.
    if ((i / 3 == row && std::abs(i % 3 - column) <= 1) || (i % 3 == column && std::abs(i / 3 - row) <= 1)) {
      pieces[i].flipTimer = 0.0f;
    }
  }
  PlaySe(kSeFlip);
}

// Leaves padHolds, dragTurns and inTray to the caller, who knows how the piece was taken. The
// angle at the grab is the base to which the turn collected while dragging is added.
void PuzzleState::Take(int32_t index, float x, float y) {
  PuzzlePiece& p = pieces[index];
  p.held = 1;
  p.x = x;
  p.y = y;
  p.angleAtGrab = p.angle;
  heldPiece = index;
  turnTotal = 0.0f;
}

// Only x counts, since UpdateBalance sets the height of pieces lying on the pan.
bool PuzzleState::OnPan(const PuzzlePiece& piece) const { return piece.x >= kPanLeft && piece.x <= kPanRight; }

void PuzzleState::Drop(int32_t index) {
  PuzzlePiece& p = pieces[index];
  p.held = 0;
  heldPiece = -1;
  padHolds = 0;
  dragTurns = 0;
  // Past the tray's edge the piece goes back into the tray, whatever the kind of puzzle.
  if (p.x >= kTrayLeft) {
    p.inTray = 1;
    return;
  }
  p.inTray = 0;
  if (record.kind == kPuzzleBalance) {
    // In the balance a piece cannot lie beside the pan, so it returns to the tray.
    if (!OnPan(p)) {
      p.inTray = 1;
      PlaySe(kSeRefused);
    } else {
      PlaySe(kSeSettle);
      PlaySe(kSePan);
    }
  }
}

// Slots are packed: only pieces in the tray use one up. With pieces 0, 2 and 3 there, y = 70 falls
// into the second slot, 64 to 112, and gives piece 2. DrawPuzzle numbers the slots in the same
// way.
int32_t PuzzleState::TrayPieceAt(float x, float y) const {
  if (x < kTrayLeft) return -1;
  int32_t slot = 0;
  for (int32_t i = 0; i < pieceCount; ++i) {
    if (pieces[i].inTray == 0) continue;
    const float top = kSlotTop + kSlotStep * static_cast<float>(slot);
    if (y >= top && y < top + kSlotStep) return i;
    ++slot;
  }
  return -1;
}

void PuzzleState::SelectAt(const PuzzleInput& in) {
  int32_t chosen = -1;
  bool turns = false;
  // The order of the three searches sets the priority: a tray slot first, then the turning ring of
  // a piece on the board, then the hit boxes.
  if (record.kind != kPuzzleFlipBoard) chosen = TrayPieceAt(in.x, in.y);
  if (chosen < 0 && (record.options & kPuzzleTurn) != 0) {
    for (int32_t i = 0; i < pieceCount && chosen < 0; ++i) {
      const PuzzlePiece& p = pieces[i];
      if (p.inTray != 0) continue;
      const float d = std::hypot(in.x - p.x, in.y - p.y);
      if (d >= static_cast<float>(p.record.ringInner) && d <= static_cast<float>(p.record.ringOuter)) {
        chosen = i;
        turns = true;
      }
    }
  }
  if (chosen < 0) {
    float best = 0.0f;
    for (int32_t i = 0; i < pieceCount; ++i) {
      const PuzzlePiece& p = pieces[i];
      if (p.inTray != 0) continue;
      const PuzzlePieceRecord& r = p.record;
      if (in.x < p.x + r.hitLeft || in.x > p.x + r.hitRight || in.y < p.y + r.hitTop || in.y > p.y + r.hitBottom) {
        continue;
      }
      const float d = std::hypot(in.x - p.x, in.y - p.y);
      // Where hit boxes overlap, the piece with the nearest centre wins, and the lower index on a
      // tie.
      if (chosen < 0 || d < best) {
        chosen = i;
        best = d;
      }
    }
  }
  if (chosen < 0) return;
  // On the flip board a touch acts at once and nothing is picked up.
  if (record.kind == kPuzzleFlipBoard) {
    FlipPlus(chosen);
    return;
  }
  PuzzlePiece& p = pieces[chosen];
  if (p.owned == 0) {
    PlaySe(kSeRefused);
    return;
  }
  // A jigsaw piece that has snapped in stays fixed; pieces of the balance can be lifted again.
  if (p.placed != 0 && record.kind == kPuzzleJigsaw) return;
  if (record.kind == kPuzzleBalance && p.inTray == 0) PlaySe(kSePan);
  // Passing the piece's own position keeps it from jumping to the pointer.
  Take(chosen, p.x, p.y);
  dragTurns = turns ? 1 : 0;
}

// Returns true only if Back was used to put a held piece away; the tick then drops its request to
// leave.
bool PuzzleState::PadInput(const PuzzleInput& in, float step) {
  if (record.kind == kPuzzleFlipBoard) {
    int32_t row = cursor / 3, column = cursor % 3;
    const int32_t oldCursor = cursor;
    // Adding 2 modulo 3 is one step back without a negative value, so the cursor wraps at all four
    // edges.
    if (in.up) row = (row + 2) % 3;
    if (in.down_) row = (row + 1) % 3;
    if (in.left) column = (column + 2) % 3;
    if (in.right) column = (column + 1) % 3;
    cursor = row * 3 + column;
    if (cursor != oldCursor) PlaySe(kSeCursor);
    // The cursor moves over nine cells even if the board has fewer tiles.
    if (in.enter && cursor < pieceCount) FlipPlus(cursor);
    return false;
  }
  if (record.kind == kPuzzleRotationLock) {
    if (pieceCount <= 0) return false;
    if (in.right || in.down_) {
      cursor = (cursor + 1) % pieceCount;
      PlaySe(kSeCursor);
    } else if (in.left || in.up) {
      cursor = (cursor + pieceCount - 1) % pieceCount;
      PlaySe(kSeCursor);
    }
    const float sx = in.rightStickX * 127.0f, sy = in.rightStickY * 127.0f;
    // The axis pushed further decides, and it must pass 64 of 127, about half way.
    const float v = std::fabs(sx) >= std::fabs(sy) ? sx : sy;
    // A new turn has to wait until the running one has ended.
    if (turningPiece < 0 && (v < -kStickThreshold || v > kStickThreshold)) {
      PuzzlePiece& p = pieces[cursor];
      turningPiece = cursor;
      turnFrom = p.angle;
      // Rounding first puts the target exactly on a step: from 46 degrees, a push to the positive
      // side leads to 90, not 91. The target may pass 180 degrees; it is wrapped after the turn is
      // applied.
      turnTo = std::round(p.angle / kQuarter) * kQuarter + (v < 0.0f ? -kQuarter : kQuarter);
      turnStart = game->GameTickClock();
    }
    return false;
  }
  // Jigsaw and balance.
  if (pieceCount <= 0) return false;
  if (heldPiece < 0) {
    if (in.up || in.down_) {
      cursor = (cursor + (in.up ? pieceCount - 1 : 1)) % pieceCount;
      PlaySe(kSeCursor);
    }
    if (in.enter) {
      PuzzlePiece& p = pieces[cursor];
      if (p.owned == 0 || p.placed != 0) {
        PlaySe(kSeRefused);
      } else if (record.kind == kPuzzleBalance && p.inTray == 0) {
        PlaySe(kSePan);
        // Lifted 48 units so that it visibly leaves the pan.
        Take(cursor, p.x, p.y - 48.0f);
        padHolds = 1;
      } else {
        Take(cursor, kPadTakeX, kSlotStep * static_cast<float>(cursor) + kSlotTop);
        p.inTray = 0;
        padHolds = 1;
        PlaySe(kSeTake);
      }
    }
    return false;
  }
  // A piece held by the pointer is not moved by the pad.
  if (padHolds == 0) return false;
  PuzzlePiece& p = pieces[heldPiece];
  if (in.back) {
    // Put back rather than leave the puzzle.
    p.held = 0;
    p.inTray = 1;
    heldPiece = -1;
    padHolds = 0;
    PlaySe(kSeCancel);
    return true;
  }
  if (in.enter) {
    Drop(heldPiece);
    return false;
  }
  // The buttons give -1, 0 or 1 and the stick is added, so using both together moves the piece
  // faster.
  const float dx = static_cast<float>(in.heldRight - in.heldLeft) + in.leftStickX;
  const float dy = static_cast<float>(in.heldDown - in.heldUp) + in.leftStickY;
  p.x = std::fmin(std::fmax(p.x + dx * kPadStep * step, 0.0f), kPadTakeX);
  p.y = std::fmin(std::fmax(p.y + dy * kPadStep * step, 0.0f), kScreenHeight);
  if ((record.options & kPuzzleTurn) != 0) p.angle += in.rightStickX * kPadTurn * step;
  return false;
}

// In a balance record solvedX is a piece's weight and solvedY its share of the target weight. If
// the two sums differ, the pan stands at 158 with the needle at the full weight and at 142.5 with
// it at the target: for a total of 40 and a target of 9 the factor is 1, and (198 - 31 + 118) / 2
// = 142.5.
float PuzzleState::PanHeight() const {
  float total = 0.0f, target = 0.0f;
  for (int32_t i = 0; i < pieceCount; ++i) {
    total += static_cast<float>(pieces[i].record.solvedX);
    target += static_cast<float>(pieces[i].record.solvedY);
  }
  // Every piece needed: the pan is at its balanced height once they are all on.
  const float term = total != target ? 31.0f / (total - target) : 31.0f;
  return ((198.0f - term * (total - needle)) + 118.0f) * 0.5f;
}

void PuzzleState::UpdateBalance(float step) {
  float onScale = 0.0f, target = 0.0f;
  for (int32_t i = 0; i < pieceCount; ++i) {
    const PuzzlePiece& p = pieces[i];
    // A held piece does not weigh, so lifting one off the pan lets the needle fall.
    if (p.held == 0 && p.inTray == 0) onScale += static_cast<float>(p.record.solvedX);
    target += static_cast<float>(p.record.solvedY);
  }
  if (needle < onScale) {
    // Stopping exactly at the weight matters: the solved test below compares the two for equality.
    needle = std::fmin(needle + kNeedleSpeed * step, onScale);
  } else if (needle > onScale) {
    needle = std::fmax(needle - kNeedleSpeed * step, onScale);
  }
  // The right weight is not enough; the needle must also have come to rest on it.
  balanceSolved = needle == onScale && onScale == target ? 1 : 0;
  const float pan = PanHeight();
  for (int32_t i = 0; i < pieceCount; ++i) {
    PuzzlePiece& p = pieces[i];
    // Puts the lower edge of the piece on the pan, so pieces ride with it as it moves.
    if (p.held == 0 && p.inTray == 0) p.y = pan - static_cast<float>(p.halfHeight);
  }
}

// Pulls a tile that is not in a timed turn to its nearest step and stores the step it stands on in
// its flag. The gap is halved per call, and below 0.2 degrees the tile is set exactly.
void PuzzleState::EaseLockTile(int32_t index) {
  PuzzlePiece& p = pieces[index];
  if (index != turningPiece) {
    const float nearest = std::round(p.angle / kQuarter) * kQuarter;
    const float gap = nearest - p.angle;
    p.angle = std::fabs(gap) >= 0.2f * kDegree ? p.angle + gap * 0.5f : nearest;
    p.angle = WrapAngle(p.angle);
  }
  for (int32_t k = 0; k < 8; ++k) {
    // The wrapped difference makes equal directions match: a tile at -90 degrees matches k = 6,
    // which is 270, and stores 7. A turning tile counts as arrived within the last 5 degrees.
    if (std::fabs(WrapAngle(p.angle - static_cast<float>(k) * kQuarter)) >= 5.0f * kDegree) continue;
    const uint32_t flag = LockFlag(record, index);
    const uint32_t before = game->flags.GetFlag(flag);
    const auto step = static_cast<uint32_t>(k + 1);
    if (before != step && flag < kGameFlagCount) {
      game->flags.words[flag] = step;
      // A flag that held no valid step is filled in silently, so a first opening makes no sound.
      if (before >= 1 && before <= 8) PlaySe(kSeLockStep);
    }
    break;
  }
}

// More than a query: it updates the placed mark, plays the snap sounds and, for the lock, moves
// the tile and writes its flag. The tick calls it once for each owned piece.
int32_t PuzzleState::IsPiecePlaced(int32_t index) {
  if (pieces == nullptr || index < 0 || index >= pieceCount) return 0;
  PuzzlePiece& p = pieces[index];
  switch (record.kind) {
    case kPuzzleJigsaw: {
      // A jigsaw piece that is placed keeps its mark from then on; the other tests exclude pieces
      // that cannot snap at the moment.
      if (p.owned == 0 || p.placed != 0 || p.held != 0 || p.flipped != 0 || p.inTray != 0) return p.placed;
      const float dx = std::fabs(p.x - static_cast<float>(p.record.solvedX) * kScreenScale * 0.5f);
      const float dy = std::fabs(p.y - static_cast<float>(p.record.solvedY) * kScreenScale * 0.5f);
      if (dx < kSnapDistance && dy < kSnapDistance && std::fabs(WrapAngle(p.angle)) < kSnapAngle) {
        p.placed = 1;
        int32_t left = 0;
        // Pieces the player does not own are counted too, so the final sound waits until none is
        // missing.
        for (int32_t i = 0; i < pieceCount; ++i) left += pieces[i].placed == 0 ? 1 : 0;
        PlaySe(left == 0 ? kSeDone : kSeSnap);
      }
      return p.placed;
    }
    case kPuzzleFlipBoard: {
      // Row 1 or column 1 is the plus shape, tiles 1, 3, 4, 5 and 7, which must show the unturned
      // face; the corners 0, 2, 6 and 8 must be turned.
      const bool middle = index / 3 == 1 || index % 3 == 1;
      p.placed = (middle ? p.flipped == 0 : p.flipped != 0) ? 1 : 0;
      return p.placed;
    }
    case kPuzzleBalance:
      p.placed = balanceSolved;
      return p.placed;
    case kPuzzleRotationLock:
      EaseLockTile(index);
      // The lock reports no solution of its own: its outcome is the steps in the flags, and the
      // player leaves it with Back.
      return 0;
    default:
      return 0;
  }
}

// Returns 1 while the puzzle holds the screen, including the ending fade, and 0 once it is closed.
// The order of the numbered steps matters: movement comes before the solved tests, and these
// before the check for leaving.
int32_t PuzzleState::UpdatePuzzleWith(const PuzzleInput& in) {
  if (running == 0 || game == nullptr) return 0;
  const auto step = static_cast<float>(GetFrameStep());

  // 1. The ending fade.
  if (endTimer >= 0.0f) {
    // Input is ignored from here on; the tick only waits for the fade before everything is
    // released.
    endTimer += step;
    if (endTimer < kEndFrames) return 1;
    ReleaseAll();
    SceneFadeIn(&game->sceneFade, kFadeInMode, 0);
    return 0;
  }

  // 2. Input.
  pointerInUse = in.pointerInUse;
  const bool pressed = in.down != 0 && last.down == 0;
  bool leave = in.back != 0;
  if (pressed && in.pointerInUse != 0 && InBackButton(in.x, in.y)) leave = true;

  // 3. Pointer selection.
  const bool pointerHolds = heldPiece >= 0 && padHolds == 0;
  if ((record.options & kPuzzlePointer) != 0 && in.pointerInUse != 0 && pressed && heldPiece < 0 &&
      !InBackButton(in.x, in.y)) {
    // pointerHolds was read before this call, so a piece picked up now is first dragged on the
    // next tick, when the last input holds a position to measure from.
    SelectAt(in);
  }

  // 4. Dragging and turning.
  if (pointerHolds && heldPiece >= 0) {
    PuzzlePiece& p = pieces[heldPiece];
    if (in.down == 0 || in.pointerInUse == 0) {
      Drop(heldPiece);
    } else if (p.placed == 0) {
      if (dragTurns != 0) {
        const float now = std::atan2(in.y - p.y, in.x - p.x);
        const float before = std::atan2(last.y - p.y, last.x - p.x);
        // The inner wrap handles the jump at half a turn: going from 179 to -179 degrees counts as
        // 2, not -358.
        turnTotal = WrapAngle(turnTotal + WrapAngle(now - before));
        p.angle = p.angleAtGrab + turnTotal;
      } else if ((record.options & kPuzzleTwoPoint) != 0 && in.twoPoint != 0 && last.twoPoint != 0) {
        const float now = std::atan2(in.y2 - in.y, in.x2 - in.x);
        const float before = std::atan2(last.y2 - last.y, last.x2 - last.x);
        turnTotal = WrapAngle(turnTotal + WrapAngle(now - before));
        p.angle = p.angleAtGrab + turnTotal;
      } else if (p.inTray != 0 && in.x < kTrayLeft) {
        // Out of the tray: onto the board under the pointer.
        p.inTray = 0;
        p.x = in.x;
        p.y = in.y;
      } else if (p.inTray == 0) {
        // Moving by the pointer's change keeps the spot where the piece was grabbed under the
        // pointer.
        p.x += in.x - last.x;
        p.y += in.y - last.y;
      }
    }
  }

  // 5. Pad input of the kind.
  if (PadInput(in, step)) leave = false;

  // The rotation lock's timed turn.
  if (turningPiece >= 0 && turningPiece < pieceCount) {
    PuzzlePiece& p = pieces[turningPiece];
    // Measured against the game's tick clock instead of summed steps; at 7 ticks the tile is set
    // to the exact target.
    const float t = (game->GameTickClock() - turnStart) / kLockTurnTicks;
    if (t >= 1.0f) {
      p.angle = turnTo;
      turningPiece = -1;
    } else {
      p.angle = turnFrom + (turnTo - turnFrom) * std::fmax(t, 0.0f);
    }
  }

  // 6. Angles within -pi..pi.
  for (int32_t i = 0; i < pieceCount; ++i) pieces[i].angle = WrapAngle(pieces[i].angle);

  // 7. The balance.
  if (record.kind == kPuzzleBalance) UpdateBalance(step);

  // 9. Timers and solved tests.
  for (int32_t i = 0; i < pieceCount; ++i) {
    PuzzlePiece& p = pieces[i];
    // A missing piece is skipped and thus never placed, which keeps a jigsaw or flip board from
    // being completed without it.
    if (p.owned == 0) continue;
    p.settleTimer = p.held != 0 ? std::fmin(p.settleTimer + step, kSettleMax) : std::fmax(p.settleTimer - step, 0.0f);
    if (p.flipTimer >= 0.0f) {
      p.flipTimer += step;
      // The face changes once, when the timer ends, and -1 stops it from running on.
      if (p.flipTimer >= kFlipFrames) {
        p.flipped ^= 1;
        p.flipTimer = -1.0f;
      }
    }
    if (solvedLatch != 0) {
      p.glowTimer += step;
      if (p.glowTimer >= kGlowWrap) {
        p.glowTimer = std::fmod(p.glowTimer, kGlowWrap);
        p.glowLatch = 1;
      }
      p.glowPhase += step;
      // The phase runs from 0 to 60 once and then repeats the part from 30 to 60.
      if (p.glowPhase >= 60.0f) p.glowPhase -= 30.0f;
      // During the first glow cycle the pieces ease from where they snapped, up to 10 units off,
      // to their exact place. The latch set at the end of that cycle stops the pull.
      if (record.kind == kPuzzleJigsaw && p.glowLatch == 0) {
        const float f = std::fmin(p.glowTimer / kGlowWrap, 1.0f);
        p.x += (static_cast<float>(p.record.solvedX) * 0.5f - p.x) * f;
        p.y += (static_cast<float>(p.record.solvedY) * 0.5f - p.y) * f;
        p.angle -= p.angle * f;
      }
    }
    IsPiecePlaced(i);
  }

  // 10. Completion.
  bool all = record.kind != kPuzzleRotationLock && pieceCount > 0;
  for (int32_t i = 0; i < pieceCount && all; ++i) all = pieces[i].placed != 0;
  // The balance is judged by weight alone; pieces left in the tray do not matter.
  if (record.kind == kPuzzleBalance) all = balanceSolved != 0;
  // Once latched, the solution stands even if a flip still running changes a tile afterwards.
  if (all || solvedLatch != 0) {
    if (solvedLatch == 0) {
      solvedLatch = 1;
      for (int32_t i = 0; i < pieceCount; ++i) pieces[i].glowTimer = 0.0f;
      // The jigsaw has already played this sound when its last piece snapped in.
      if (record.kind == kPuzzleFlipBoard || record.kind == kPuzzleBalance) PlaySe(kSeDone);
    }
    completionTimer += step;
  }

  // 11. Leaving.
  if ((leave && solvedLatch == 0) || completionTimer >= kCompleteFrames) {
    if (solvedLatch == 0) {
      PlaySe(kSeCancel);
    } else if (record.flagBase >= 0 && static_cast<uint32_t>(record.flagBase) < kGameFlagCount) {
      // The solved flag is written here, at the end of the waiting time, so leaving unsolved does
      // not touch it.
      game->flags.words[record.flagBase] = 1;
    }
    endTimer = 0.0f;
    SceneFadeOut(&game->sceneFade, kFadeOutMode, kFadeOutFrames);
    pointerInUse = 0;
    if (heldPiece >= 0) {
      pieces[heldPiece].held = 0;
      heldPiece = -1;
    }
    last = PuzzleInput{};
    return 1;
  }
  // Must stay the last step: the press test and the drag distances of the next tick compare
  // against it.
  last = in;
  return 1;
}

// ---- drawing ----------------------------------------------------------------------

void PuzzleState::DrawPuzzle() {
  // Positions are kept in a 480 by 272 layout and doubled at the draw calls.
  if (running == 0 || tex == nullptr || game == nullptr || game->texMgr == nullptr) return;
  CTexMgr_Y& t = *game->texMgr;
  t.DrawSpriteExI(background, 0, 0, DoubleInt(480), DoubleInt(272), 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                  0xFFFFFFFFu, 0);
  int32_t slot = 0;
  for (int32_t i = 0; i < pieceCount; ++i) {
    const PuzzlePiece& p = pieces[i];
    float x = p.x, y = p.y;
    // A tray piece is drawn in the next free slot, not at its own position. A held one is left
    // out, so the pieces below it move up while it is dragged.
    if (p.inTray != 0 && p.held == 0) {
      x = kTrayX;
      y = kSlotTop + kSlotStep * static_cast<float>(slot++) + kSlotStep * 0.5f;
    }
    // A flipped piece is the same picture mirrored by swapping its u range. Pieces not owned are
    // drawn at half alpha, and solving adds a little brightness to all of them.
    const float u0 = p.flipped != 0 ? 1.0f : 0.0f;
    const uint32_t add = solvedLatch != 0 ? 0x00202020u : 0u;
    const float alpha = p.owned != 0 ? 1.0f : 0.5f;
    t.DrawSpriteEx(p.picture, DoubleFloat(x - static_cast<float>(p.halfWidth)),
                   DoubleFloat(y - static_cast<float>(p.halfHeight)), DoubleFloat(x + static_cast<float>(p.halfWidth)),
                   DoubleFloat(y + static_cast<float>(p.halfHeight)), u0, 0.0f, 1.0f - u0, 1.0f, 0.0f, alpha, p.angle,
                   0xFFFFFFFFu, add);
  }
  // The tray and the back button.
  DrawHudFrame(scene, 1, DoubleInt(424), DoubleInt(8), DoubleInt(478), DoubleInt(264), 1.0f, 0xFFFFFFFFu);
  DrawHudFrame(scene, 1, DoubleInt(6), DoubleInt(250), DoubleInt(22), DoubleInt(266), 1.0f, 0xFFFFFFFFu);
  if (record.kind == kPuzzleBalance) {
    // The pan at its height and the needle's share of the target.
    const float height = PanHeight();
    // A value that is not finite must not be cast to an integer. The limit of 264 leaves room for
    // the pan's 8 units above the screen's lower edge at 272.
    const auto pan = static_cast<int32_t>(std::isfinite(height) ? std::fmin(std::fmax(height, 0.0f), 264.0f) : 0.0f);
    DrawHudFrame(scene, 1, DoubleInt(static_cast<int32_t>(kPanLeft)), DoubleInt(pan),
                 DoubleInt(static_cast<int32_t>(kPanRight)), DoubleInt(pan + 8), 1.0f, 0xFFFFFFFFu);
    // The post reaches from the underside of the pan down to 248, so it grows shorter as the pan
    // sinks.
    DrawHudFrame(scene, 1, DoubleInt(236), DoubleInt(pan + 8), DoubleInt(244), DoubleInt(248), 1.0f, 0xFFFFFFFFu);
  }
  if (record.kind == kPuzzleRotationLock && game->text != nullptr) {
    char line[256];
    // The buffer is reused for both help lines, so the first must be drawn before the second is
    // formatted.
    std::snprintf(line, sizeof line, "#8X#2Y#9A%s %s", GetText(90), GetText(91));
    DrawTaggedText(game->text, DoubleInt(264), DoubleInt(128), line, kHelpTextSize, 1.0f, 1.0f, 0, 0, 0xFFFFFFu, 0);
    std::snprintf(line, sizeof line, "#8X#2Y#8A%s %s", GetText(63), GetText(64));
    DrawTaggedText(game->text, DoubleInt(376), DoubleInt(128), line, kHelpTextSize, 1.0f, 1.0f, 0, 0, 0xFFFFFFu, 0);
  }
}
