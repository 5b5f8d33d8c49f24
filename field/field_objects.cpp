/*
 * Runs the levers, doors and treasure boxes of the field, with the sound, notice, event and
 * minimap helpers they share. Calls such as TryOpen, Close and the box's Open request a change by
 * writing a state; the next AIStep turns it into an animation and a sound and moves on to a
 * resting state. What must outlast a door or box is packed into a game flag word that Setup reads
 * back, so Setup has to follow Init. Notices raise a pause bit in the game's event state, and the
 * box's reclose timer waits for that bit to clear.
 */
#include "field/field_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "actor/actor_services.h"
#include "chardef/object_set.h"
#include "core/sys/format_check.h"
#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "field/field_object_calls.h"
#include "field/map_explore.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "platform/os.h"
#include "shell/frame_step.h"
#include "ui/msg_window.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

void RequestOwnEvent(CArrangeBase* object) {
  CGame* game = GetGame();
  if (game == nullptr || object->eventLabel[0] == '\0' || object->eventLabel[0] == '-') return;
  game->RequestEvent(object->eventLabel, object);
}

bool PlaysOnLayer(CCharMgr* object, int32_t layer, const char* motion) {
  const ObjectSet* set =
      object->objectSetTable != nullptr ? object->objectSetTable->GetObjectSet(object->motion.objectSetIndex) : nullptr;
  const int32_t index = set != nullptr ? set->FindAnimeSet(motion) : -1;
  // The index is checked first because a layer without an animation can also report a negative
  // one, and two misses must not count as a match.
  return index >= 0 && object->GetAnimation(layer) == index;
}

bool PlaysOnTop(CCharMgr* object, const char* motion) { return PlaysOnLayer(object, -1, motion); }

int CLever::Init() {
  CCharMgr::Init();
  startFlag = 0;
  state = 0;
  noChange = 0;
  return 1;
}

void CLever::SetState(int32_t on) {
  objFlags.objectFlags = 0;
  ChangeAnimationByName(on != 0 ? "ANI_STOP2" : "ANI_STOP1", -1, 1);
  state = on != 0 ? 1 : 0;
}

namespace {

constexpr float kRefusalReach = 2.0f;
constexpr float kNoRefusal = -50000.0f;
constexpr uint32_t kDoorOpenBit = 0x1;
// Bit 0x1 means open now; bit 0x2 means the flag holds a state to restore. Opening sets both and
// closing clears just 0x1, so a door closed after use stays closed in Setup even when it is placed
// as initially open.
constexpr uint32_t kDoorSetBits = 0x3;

constexpr uint32_t kStateMessagePause = 0x8;
constexpr int32_t kNoticeWindow = 1;
constexpr float kRecloseTicks = 45.0f;
constexpr float kFanfareDisplayTicks = 140.0f;
constexpr float kDoorAutoCloseReach = 10.0f;
constexpr float kBoxReachSq = 25.0f;

enum : int32_t {
  kTextBoxEmpty = 208,
  kTextBoxTooFar = 209,
  kTextLocked = 210,
  kTextMoney = 211,
  kTextExtraNoRoom = 212,
  kTextNoRoom = 213,
  kTextPartTaken = 214,
  kTextItems = 215,
  kTextExtra = 216,
  kTextItem = 217,
  kTextKeyUsed = 218,
};

enum : int32_t {
  kSoundBoxClose0 = 32,  // 32 + kind: the kind's open and close sound
  kSoundLocked = 35,
  kSoundFound = 36,
  kSoundFanfare = 37,
  kSoundKeyLid = 39,
};

constexpr int32_t kBoxMarkerKind = 1;
constexpr int32_t kMoneyFirst = 660;
// The eight ids 660 to 667 index kValues in OpenContent, so a wider range needs matching entries
// there.
constexpr int32_t kMoneyLast = 667;
// A box count above this marks an extra item, and the excess is its number of upgrade rolls: 1003
// is one item with three rolls, while 1000 is still a plain count.
constexpr int32_t kExtraCountBase = 1000;


uint32_t ReadGameFlag(int32_t id) {
  GameMain* scene = GetGameMain();
  return id >= 0 && scene != nullptr ? scene->GetFlag(static_cast<uint32_t>(id)) : 0;
}

// A sound at the object: volume 100, heard where it stands.
void SoundAt(CCharMgr* object, int32_t id) {
  CGame* game = GetGame();
  // A door's Init sets its sound to -1, so a negative id has to stay silent.
  if (game == nullptr || id < 0) return;
  const Vec4* at = object->GetPos();
  game->soundTable.PlaySEOrVoice3D(id, at->x, at->y, at->z, 100, 0, 0, 0, 1.0f, 0);
}

// The message in the scene's notice window with no speaker, pausing the
// field while it shows; displayTicks keeps it from being closed at once.
void ShowFieldMessage(const char* text, float displayTicks) {
  if (CGame* game = GetGame()) game->EventStateBits |= kStateMessagePause;
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  MsgWindow* window = &scene->messageWindows[kNoticeWindow];
  MsgWinSetText(window, "", text, nullptr, nullptr, 0);
  window->inputLock = displayTicks;
}

// The system text with its arguments when its conversions are exactly the
// kinds given; else the plain name with the count (when there is one). The
// texts are data, so they are never trusted as formats.
template <class... A>
void FormatSystemText(char* out, size_t capacity, int32_t textId, const char* kinds, const char* name, int32_t count,
                      A... args) {
  const char* format = GetText(textId);
  if (FormatTakes(format, kinds) && StrFormat(out, capacity, format, args...) >= 0) return;
  // A negative count means there is no number to show. Otherwise the name "Potion" with count 3
  // falls back to "Potion 3".
  if (count >= 0)
    StrFormat(out, capacity, "%s %d", name != nullptr ? name : "", count);
  else
    StrFormat(out, capacity, "%s", name != nullptr ? name : "");
}


// Upgrade byte chosen by one roll of the extra item's upgrades.
int32_t RollUpgradeByte() {
  // The first number picks a group, the second a byte within it. Overall about 25% give 0, 8.75%
  // give 1, 16.25% give 2, 10% give 3, 15% give 4, 10% give 5, 6% give 6 and 9% give 7. The last
  // group, 5, draws no second number.
  const int32_t r = crt::rand() % 1000;
  if (r < 500) {
    const int32_t s = crt::rand() % 1000;
    return s < 300 ? 4 : s < 500 ? 3 : 0;
  }
  if (r < 750) return crt::rand() % 1000 >= 350 ? 2 : 1;
  if (r < 900) return crt::rand() % 1000 >= 400 ? 7 : 6;
  return 5;
}

int32_t RoundedClock(const CCharMgr* object) {
  return object->motion.model != nullptr ? static_cast<int32_t>(std::lround(object->motion.model->m_time)) : 0;
}

}  // namespace

int32_t CObjDoor::IsClosed() {
  // State 0 counts as closed before AIStep has settled it. State 1 is entered as soon as closing
  // starts, so the resting animation must be playing too.
  if (state == 0) return 1;
  return state == 1 && PlaysOnTop(this, "ANI_STOP1") ? 1 : 0;
}

// Requests the swing that the next AIStep plays. A forced call skips the key, the refusal check,
// the key notice and the event, but a lock still stops it. An unforced call that gets past the
// refusal check requests the event even when the key is missing.
void CObjDoor::TryOpen(int32_t forced) {
  if (lock != 0) return;
  if (forced == 0 && LeaderAtRefusal()) return;
  GameMain* scene = GetGameMain();
  char message[kMsgTextBytes] = "";
  if (keyItem >= 0 && forced == 0 && (scene == nullptr || scene->GetItemCount(keyItem) <= 0)) {
    StrFormat(message, "%s", GetText(kTextLocked) != nullptr ? GetText(kTextLocked) : "");
    SoundAt(this, kSoundLocked);
    // Remembers where the leader was turned away, so that LeaderAtRefusal can swallow further
    // tries from the same spot instead of repeating the notice.
    if (CCharMgr* leader = GetLeaderChar()) refusedPoint = *leader->GetPos();
  } else {
    const uint32_t flag = ReadGameFlag(flagId);
    // Bit 0x2 is clear until the first opening, so a door with a flag shows the key notice once. A
    // door without one reads 0 and shows it at each opening with the key.
    if (keyItem >= 0 && (flag & 0x2) == 0 && forced == 0) {
      const ItemRecord* record = scene != nullptr ? scene->GetItemRecord(keyItem) : nullptr;
      const char* name = record != nullptr && record->name != nullptr ? record->name : "";
      FormatSystemText(message, sizeof message, kTextKeyUsed, "s", name, -1, name);
    }
    state = 4;
    if (flagId >= 0) SetFlag(flagId, flag | kDoorSetBits);
  }
  if (message[0] != '\0') ShowFieldMessage(message, 0.0f);
  if (forced == 0) RequestOwnEvent(this);
}

bool CObjDoor::LeaderAtRefusal() const {
  CCharMgr* leader = GetLeaderChar();
  // An x at or below -50000 means no refusal is stored; Init and AIStep write -100000 for that.
  if (mode != 0 || refusedPoint.x <= kNoRefusal || leader == nullptr) return false;
  const Vec4* at = leader->GetPos();
  // Height is ignored and the limits are exclusive: after a refusal at (10, 5), a leader at (11.5,
  // 5) is held back and one at (12, 5) is not.
  return at->x > refusedPoint.x - kRefusalReach && at->x < refusedPoint.x + kRefusalReach &&
         at->y > refusedPoint.y - kRefusalReach && at->y < refusedPoint.y + kRefusalReach;
}

// Opens at once, without notice, swing or sound: the state goes straight to 3, which AIStep leaves
// alone. A missing key leaves the door as it was, stores the refusal and still requests the event.
void CObjDoor::Open(int32_t forced) {
  if (lock != 0) return;
  if (forced == 0 && LeaderAtRefusal()) return;
  GameMain* scene = GetGameMain();
  if (keyItem >= 0 && forced == 0 && (scene == nullptr || scene->GetItemCount(keyItem) <= 0)) {
    if (CCharMgr* leader = GetLeaderChar()) refusedPoint = *leader->GetPos();
  } else {
    state = 3;
    ChangeAnimationByName("ANI_STOP2", -1, 1);
    if (flagId >= 0 && scene != nullptr) SetFlag(flagId, scene->GetFlag(static_cast<uint32_t>(flagId)) | kDoorSetBits);
    if (forced != 0) return;
  }
  RequestOwnEvent(this);
}

void CObjDoor::Close(int32_t quiet) {
  if (lock != 0) return;
  state = 6;
  // The bit is cleared at the request and not after the swing, so a Setup that follows an
  // interrupted swing still restores a closed door.
  ClearOpenBit();
  if (quiet == 0) RequestOwnEvent(this);
}

void CObjDoor::SetClosed(int32_t quiet) {
  if (lock != 0) return;
  state = 1;
  ChangeAnimationByName("ANI_STOP1", -1, 1);
  ClearOpenBit();
  if (quiet == 0) RequestOwnEvent(this);
}

void CObjDoor::ClearOpenBit() {
  GameMain* scene = GetGameMain();
  if (flagId >= 0 && scene != nullptr) SetFlag(flagId, scene->GetFlag(static_cast<uint32_t>(flagId)) & ~kDoorOpenBit);
}

int CObjDoor::Init() {
  CCharMgr::Init();
  flagId = -1;
  keyItem = -1;
  mode = 0;
  state = 0;
  soundId = -1;
  lock = 0;
  refusedPoint = Vec4{-100000.0f, 0.0f, 0.0f, 0.0f};
  return 1;
}

void CObjDoor::Setup(int32_t doorMode, int32_t key, int32_t flag, int32_t initiallyOpen, int32_t sound) {
  mode = static_cast<int16_t>(doorMode);
  keyItem = key;
  flagId = flag;
  state = initiallyOpen != 0 ? 2 : 0;
  soundId = static_cast<int16_t>(sound);
  // Without a flag there is nothing to restore, and the first AIStep plays the pose for state 0 or
  // 2.
  if (flagId < 0) return;
  const uint32_t stored = ReadGameFlag(flagId);
  // A stored 0x2 with initiallyOpen 1 gives state 0, while a stored 0 leaves the placement's state
  // 2.
  if ((stored & 0x2) != 0) state = (stored & kDoorOpenBit) != 0 ? 2 : 0;
  if (state == 2) {
    SetFlag(flagId, stored | kDoorSetBits);
    ChangeAnimationByName("ANI_STOP2", -1, 1);
  } else {
    SetFlag(flagId, stored & ~kDoorOpenBit);
    ChangeAnimationByName("ANI_STOP1", -1, 1);
  }
}

void CObjDoor::Interact() {
  if (state == 1 && PlaysOnTop(this, "ANI_STOP1")) TryOpen(0);
  // TryOpen can leave state 4 but not 3, so one call cannot both open and close the door. Asking
  // for the resting animation ignores presses during a swing.
  if (state == 3 && PlaysOnTop(this, "ANI_STOP2")) Close(0);
}

// States 0 and 2 settle silently into the closed and open poses; 4 and 6 start the swing with its
// sound. The resting state is already set while the swing plays, which is why other methods also
// check the animation.
int CObjDoor::AIStep(int32_t) {
  switch (state) {
    case 0:
      ChangeAnimationByName("ANI_STOP1", -1, 1);
      state = 1;
      break;
    case 2:
      ChangeAnimationByName("ANI_STOP2", -1, 1);
      state = 3;
      break;
    case 4:
    case 6:
      ChangeAnimationByName(state == 4 ? "ANI_OPEN" : "ANI_CLOSE", -1, 1);
      state = state == 4 ? 3 : 1;
      SoundAt(this, soundId);
      break;
    default:
      break;
  }
  if (mode != 0) return 1;
  CCharMgr* leader = GetLeaderChar();
  if (leader == nullptr) return 1;
  const Vec4* at = leader->GetPos();
  const Vec4* door = GetPos();
  // Closes behind the leader once one axis differs by more than 10 units. An offset of 10.5 along
  // x is enough; 8 along all three axes is not, though that is about 13.9 in a straight line.
  if (state == 3 && PlaysOnTop(this, "ANI_STOP2") &&
      (std::fabs(at->x - door->x) > kDoorAutoCloseReach || std::fabs(at->y - door->y) > kDoorAutoCloseReach ||
       std::fabs(at->z - door->z) > kDoorAutoCloseReach))
    Close(0);
  // Moving 2 units away in x or y forgets the refusal, so coming back to the same spot can bring
  // the notice again.
  if (std::fabs(at->x - refusedPoint.x) >= kRefusalReach || std::fabs(at->y - refusedPoint.y) >= kRefusalReach)
    refusedPoint.x = -100000.0f;
  return 1;
}

int CObjCharMgr::Init() {
  CCharMgr::Init();
  startFlag = 0;
  return 1;
}

int CObjCharMgr::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  // Runs once, ahead of the base update, and keeps an animation chosen earlier. The latch is set
  // even without a model, so one attached later gets no default from here.
  if (startFlag == 0) {
    startFlag = 1;
    if (GetAnimation(0) < 0 && motion.model != nullptr) ChangeAnimationByName("ANI_STOP1", -1, 1);
  }
  return CCharMgr::Update(think, lastTick, alwaysActive);
}

// ---- treasure boxes ----

int CObjTBox::Init() {
  CCharMgr::Init();
  flagId = -1;
  keyItem = -1;
  boxKind = 0;
  markerWritten = 0;
  state = 0;
  recloseTimer = 0.0f;
  lidNode = nullptr;
  return 1;
}

uint32_t CObjTBox::ReadFlag() const { return ReadGameFlag(flagId); }

// Packs the item into the low field, the count ten bits up, and the status bits. The word is built
// afresh, so the opened and tried bits are lost unless the caller passes them again.
void CObjTBox::WriteFlag(int32_t item, int32_t count, int32_t opened, int32_t tried) {
  if (flagId < 0) return;
  uint32_t value = (static_cast<uint32_t>(item) & kBoxItemMask) | (static_cast<uint32_t>(count) & kBoxItemMask) << 10 |
                   kBoxInitialised;
  if (opened != 0) value |= kBoxOpened;
  if (tried != 0) value |= kBoxTried;
  SetFlag(flagId, value);
}

void CObjTBox::Setup(int32_t item, int32_t count, int32_t flag, int32_t kind, int32_t key) {
  boxKind = static_cast<uint8_t>(kind);
  flagId = static_cast<int16_t>(flag);
  keyItem = key;
  uint32_t stored = ReadFlag();
  // The count is not compared, because a partly emptied box stores less than its placement says:
  // with 5 placed and 3 left, it stays at 3.
  if ((stored & kBoxInitialised) == 0 || (stored & kBoxItemMask) != (static_cast<uint32_t>(item) & kBoxItemMask)) {
    WriteFlag(item, count, count < 1 ? 1 : 0, 0);
    stored = ReadFlag();
  }
  state = (stored & kBoxOpened) != 0 ? 2 : 0;
  lidNode = motion.model != nullptr ? FindModelNode(motion.model, "Null_tre", 0) : nullptr;
  if (state == 2 && lidNode != nullptr) PlayModelMotion(lidNode, "off", RoundedClock(this), 0);
}

int32_t CObjTBox::IsOpened() const {
  // An emptied box counts as opened in any state, and so does a box without a flag, whose word
  // reads 0.
  return state == 3 || ((ReadFlag() >> 10) & kBoxItemMask) == 0 ? 1 : 0;
}

int32_t CObjTBox::GetKeyItem() const {
  // Key -2 is reported until the box is open or empty; after that the answer is -1, no key.
  if (keyItem == -2 && (state == 3 || ((ReadFlag() >> 10) & kBoxItemMask) == 0)) return -1;
  return keyItem;
}

void CObjTBox::Open() {
  markerWritten = 0;
  const uint32_t flag = ReadFlag();
  const auto item = static_cast<int32_t>(flag & kBoxItemMask);
  const auto count = static_cast<int32_t>((flag >> 10) & kBoxItemMask);
  int32_t opened = 1;
  float displayTicks = 0.0f;
  char message[kMsgTextBytes] = "";
  auto plain = [&message](int32_t id) { StrFormat(message, "%s", GetText(id) != nullptr ? GetText(id) : ""); };
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  bool requestEvent = false;
  CCharMgr* leader = GetLeaderChar();
  const Vec4* at = GetPos();
  // Without a leader the distance is 0 and the box counts as in reach. Otherwise the square must
  // stay under 25: an offset of (3, 4, 0) gives 9 + 16 = 25 and is too far.
  const float dx = leader != nullptr ? leader->GetPos()->x - at->x : 0.0f;
  const float dy = leader != nullptr ? leader->GetPos()->y - at->y : 0.0f;
  const float dz = leader != nullptr ? leader->GetPos()->z - at->z : 0.0f;
  if (state == 3) {
    plain(kTextBoxEmpty);
  } else if (state != 1) {
    return;
  } else if (dx * dx + dy * dy + dz * dz >= kBoxReachSq) {
    plain(kTextBoxTooFar);
  } else {
    // The next AIStep would play the opening for state 4; the locked case below puts it back to 1
    // first.
    state = 4;
    // Key -2 is locked here whatever the party carries, and a missing scene locks a keyed box too.
    if ((keyItem >= 0 && (scene == nullptr || scene->GetItemCount(keyItem) <= 0)) || keyItem == -2) {
      plain(kTextLocked);
      state = 1;
      WriteFlag(item, count, 0, 1);
      SoundAt(this, kSoundLocked);
    } else {
      requestEvent = true;
      if (count == 0) {
        SetFlag(flagId, static_cast<uint32_t>(item) | kBoxOpened | kBoxTried | kBoxInitialised);
        plain(kTextBoxEmpty);
      } else {
        if (boxKind == 0) {
          SoundAt(this, kSoundFound);
        } else if (boxKind <= 2 && game != nullptr) {
          game->soundTable.PreloadSE(kSoundFanfare, 0);
          // Waits for the sound file with the calling thread blocked, for at most 500 sleeps of 2
          // ms, about one second.
          for (int32_t check = 0; check < 500 && game->soundTable.CheckSEFile(kSoundFanfare) == 0; ++check) platform::SleepMs(2);
          game->soundTable.PlaySEOrVoice(kSoundFanfare, 100, 0, 0, 0, 1);
          displayTicks = kFanfareDisplayTicks;
          if (scene != nullptr && scene->BgmDuckState != 2 && scene->BgmDuckState != 0xff) scene->BgmDuckState = 1;
        }
        OpenContent(item, count, &opened, message, sizeof message);
      }
    }
  }
  if (requestEvent) RequestOwnEvent(this);
  ShowFieldMessage(message, displayTicks);
  if (scene != nullptr) scene->CheckAchievement3();
}

// Hands over the content and composes the notice. The caller must preset opened to 1, because it
// is written here just to clear it when something stays in the box.
void CObjTBox::OpenContent(int32_t item, int32_t count, int32_t* opened, char* message, size_t capacity) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  if (item >= kMoneyFirst && item <= kMoneyLast) {
    static constexpr int32_t kValues[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
    // Item 662 is the third value, so a count of 4 gives 4 * 10 = 40.
    const int32_t amount = count * kValues[item - kMoneyFirst];
    FormatSystemText(message, capacity, kTextMoney, "d", "", amount, amount);
    scene->PartyMoney += static_cast<uint32_t>(amount);
    WriteFlag(item, 0, 1, 1);
    return;
  }
  const ItemRecord* record = scene->GetItemRecord(item);
  const int32_t icon = record != nullptr ? record->iconNo : 0;
  const char* name = record != nullptr && record->name != nullptr ? record->name : "";
  const bool extra = count > kExtraCountBase;
  const int32_t max = scene->GetItemMax(item);
  const int32_t owned = scene->GetItemCount(item);
  const int32_t n = extra ? 1 : count;
  // With 97 owned, a maximum of 99 and 5 in the box, 2 are taken and 3 stay. The clamp to 0 covers
  // a party already above the maximum.
  const int32_t take = owned + n > max ? std::max(max - owned, 0) : n;
  int32_t left = count;
  if (take == 0) {
    if (extra)
      FormatSystemText(message, capacity, kTextExtraNoRoom, "dsd", name, count - kExtraCountBase, icon, name,
                       count - kExtraCountBase);
    else
      FormatSystemText(message, capacity, kTextNoRoom, "dsd", name, n, icon, name, n);
    recloseTimer = kRecloseTicks;
    *opened = 0;
  } else if (!extra && take < n) {
    FormatSystemText(message, capacity, kTextPartTaken, "dsddsd", name, take, icon, name, n, icon, name, take);
    recloseTimer = kRecloseTicks;
    *opened = 0;
    left = n - take;
  } else if (n >= 2) {
    FormatSystemText(message, capacity, kTextItems, "dsd", name, n, icon, name, n);
    left = 0;
  } else if (extra) {
    FormatSystemText(message, capacity, kTextExtra, "dsd", name, count - kExtraCountBase, icon, name,
                     count - kExtraCountBase);
  } else {
    FormatSystemText(message, capacity, kTextItem, "ds", name, -1, icon, name);
    left = 0;
  }
  if (!extra) {
    for (int32_t i = 0; i < take; ++i) scene->GainItem(item);
    // When nothing fitted, left is still the full count, so the content is kept and the box can be
    // tried again.
    WriteFlag(item, left, *opened, 1);
    return;
  }
  ItemRecord copy = record != nullptr ? *record : ItemRecord{};
  // The rolls go to a copy so that the shared item record keeps its levels. Each roll returns an
  // index from 0 to 7, and the same level can rise more than once.
  for (int32_t roll = 0; roll < count - kExtraCountBase; ++roll) ++copy.levels[RollUpgradeByte()];
  if (record == nullptr || scene->AddExtraItem(copy, 1) == 0) {
    // No free extra record: the box keeps its content and closes again.
    FormatSystemText(message, capacity, kTextExtraNoRoom, "dsd", name, count - kExtraCountBase, icon, name,
                     count - kExtraCountBase);
    recloseTimer = kRecloseTicks;
    *opened = 0;
    WriteFlag(item, count, 0, 1);
    return;
  }
  WriteFlag(item, 0, *opened, 1);
}

bool ObjectMapPos(CCharMgr* object, int32_t clamp, int32_t* px, int32_t* py) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return false;
  // The flag word is unsigned but holds a signed offset, so it passes through int32_t first:
  // 0xFFFFFF9C becomes -100 and not about 4.29 billion.
  const float wx = object->GetPos()->x + static_cast<float>(static_cast<int32_t>(scene->GetFlag(kMapOffsetXFlag)));
  const float wy = object->GetPos()->y + static_cast<float>(static_cast<int32_t>(scene->GetFlag(kMapOffsetYFlag)));
  return WorldToMapPos(wx, wy, px, py, clamp) != 0;
}

void AddObjectMarker(CCharMgr* object, int32_t kind, int32_t clamp, uint32_t value) {
  GameMain* scene = GetGameMain();
  int32_t px = 0, py = 0;
  if (scene == nullptr || !ObjectMapPos(object, clamp, &px, &py)) return;
  const auto key = static_cast<uint32_t>(scene->mapRecord.areaPair[0]);
  const bool worldField = key == 0;
  const float wx = object->GetPos()->x + static_cast<float>(static_cast<int32_t>(scene->GetFlag(kMapOffsetXFlag)));
  const float wy = object->GetPos()->y + static_cast<float>(static_cast<int32_t>(scene->GetFlag(kMapOffsetYFlag)));
  // Area key 0 records the object's own world position; other areas use the scene's world map
  // position. The image position px, py comes from the object in both cases.
  const float at[2] = {worldField ? std::round(wx) : std::round(scene->worldMapPos[0]),
                       worldField ? std::round(wy) : std::round(scene->worldMapPos[1])};
  scene->AddMapMarker(kind, key, -1, px, py, at[0], at[1], value, 0);
}

bool RemoveObjectMarker(CCharMgr* object, int32_t kind) {
  GameMain* scene = GetGameMain();
  int32_t px = 0, py = 0;
  // The lookup clamps, so it fits markers added with clamp 1, as OnSighted adds them.
  if (scene == nullptr || !ObjectMapPos(object, 1, &px, &py)) return false;
  RemoveMinimapMarker(scene, kind, static_cast<uint32_t>(scene->mapRecord.areaPair[0]), -1, px, py);
  return true;
}

void CObjTBox::OnSighted() {
  // The latch limits the marker work to one sighting until Open or a state change in AIStep clears
  // it. Without a scene it stays clear, so a later sighting tries again.
  if (markerWritten != 0 || GetGameMain() == nullptr) return;
  if (IsOpened() != 0) RemoveObjectMarker(this, kBoxMarkerKind);
  else AddObjectMarker(this, kBoxMarkerKind, 1, static_cast<uint32_t>(-1));
  markerWritten = 1;
}

int CObjTBox::AIStep(int32_t) {
  switch (state) {
    case 0:
    case 2:
      markerWritten = 0;
      ChangeAnimationByName(state == 0 ? "ANI_STOP1" : "ANI_STOP2", -1, 1);
      state = state == 0 ? 1 : 3;
      break;
    case 4:
      markerWritten = 0;
      ChangeAnimationByName("ANI_OPEN", -1, 1);
      state = 3;
      if (lidNode != nullptr) {
        PlayModelMotion(lidNode, "on", RoundedClock(this), 0);
        PlayModelMotion(lidNode, "off", RoundedClock(this), -1);
      }
      if (keyItem >= 0 || keyItem == -2) SoundAt(this, kSoundKeyLid);
      // Kinds 0 to 2 map to sounds 32 to 34. The bound matters because 35 is the locked sound.
      if (boxKind <= 2) SoundAt(this, kSoundBoxClose0 + boxKind);
      break;
    case 6:
      markerWritten = 0;
      ChangeAnimationByName("ANI_CLOSE", -1, 1);
      state = 1;
      if (boxKind <= 2) SoundAt(this, kSoundBoxClose0 + boxKind);
      break;
    default:
      break;
  }
  if (recloseTimer > 0.0f) {
    CGame* game = GetGame();
    // The 45 ticks start to run down once the notice no longer pauses the field, so the lid does
    // not close behind the message.
    if (game == nullptr || (game->EventStateBits & kStateMessagePause) == 0)
      recloseTimer = std::max(recloseTimer - static_cast<float>(GetFrameStep()), 0.0f);
    // The switch has already run in this step, so the closing animation starts on the next one.
    if (static_cast<int32_t>(recloseTimer) == 0) state = 6;
  }
  return 1;
}
