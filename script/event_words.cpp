/*
 * Maps the opcodes of the event script commands to their words and argument kinds, and words back
 * to opcodes. One table holds both texts, and an entry's position in it is its opcode less
 * kEvEndOfBlock, so going from opcode to text is a range check and an array access. The way back
 * uses an index of opcodes sorted by word, which is built from the table at the first search and
 * then kept. A separate list names the opcodes that may run in restricted mode and is turned into
 * one flag per opcode at compile time. The table, the index and the flags share the same numbering
 * and the same size, so they have to change together.
 */
#include "script/event_words.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Either pointer may be null, and the two are independent. Opcodes without a word have both null,
// while the control words such as "if" and "while" have a word but null kinds. That differs from
// empty kinds, as on "WaitFade", which mark a command that takes no arguments.
struct CommandEntry {
  // The key of the search, compared byte by byte with case and spaces counting, as in "else if".
  // Words have to stay unique, because a search returns a single opcode.
  const char* word;
  // One letter per argument, in the order in which the handlers index them. "ChangeAnimation" has
  // "ssii": its handler reads texts at 0 and 1 and integers at 2 and 3. Changing the string
  // without the handler, or the other way round, makes the two disagree.
  const char* kinds;
};

// The position carries the meaning: "Turn" is the entry at index 0x13 and so has opcode 0x8013. An
// entry inserted or removed in the middle would shift the opcodes of those after it, which is why
// numbers without a word keep a null entry as a placeholder. The hex values at the line ends are
// only comments and are not checked against the positions.
constexpr CommandEntry kCommands[] = {
    {nullptr, nullptr},                        // 0x8000
    {"LoadArg", "s"},                          // 0x8001
    {"LoadTex", "s"},                          // 0x8002
    {"LoadTexAsync", "s"},                     // 0x8003
    {"LoadTexWait", "s"},                      // 0x8004
    {"ReleaseTex", "s"},                       // 0x8005
    {"ChangeAnimation", "ssii"},               // 0x8006
    {"Message", "s"},                          // 0x8007
    {"Wait", "I"},                             // 0x8008
    {"WaitFade", ""},                          // 0x8009
    {"WaitMenu", "I"},                         // 0x800A
    {"SetChrPos", "sfff"},                     // 0x800B
    {"Move", "sffffi"},                        // 0x800C
    {"MoveTo", "sfffff"},                      // 0x800D
    {"MoveToChr", "ssff"},                     // 0x800E
    {"MoveEx", "sffffiii"},                    // 0x800F
    {"MoveToEx", "sfffffii"},                  // 0x8010
    {"MoveToEx2", "sfffffii"},                 // 0x8011
    {"MoveToChrEx", "ssffii"},                 // 0x8012
    {"Turn", "sff"},                           // 0x8013
    {"Turn2", "sffi"},                         // 0x8014
    {"TurnTo", "sffff"},                       // 0x8015
    {"TurnToVec", "sffff"},                    // 0x8016
    {"TurnToChr", "ssf"},                      // 0x8017
    {"Jump", "sf"},                            // 0x8018
    {"Dash", "sff"},                           // 0x8019
    {"ForceDash", "sff"},                      // 0x801A
    {"MoveZ", "sfiii"},                        // 0x801B
    {"MoveRotate", "sfffffifii"},              // 0x801C
    {"ResetChrPos", "I"},                      // 0x801D
    {"ClearDebris", ""},                       // 0x801E
    {"MoveCameraAt", "ifffi"},                 // 0x801F
    {"RotateCamera", "ifi"},                   // 0x8020
    {"ChangeCameraZoom", "ifi"},               // 0x8021
    {"ChangeCameraPers", "ifi"},               // 0x8022
    {"ChangeCameraElevation", "ifi"},          // 0x8023
    {"ChangeCameraDistance", "ifi"},           // 0x8024
    {"MoveCamera", "ifffi"},                   // 0x8025
    {"SaveCamera", ""},                        // 0x8026
    {"RestoreCamera", "ii"},                   // 0x8027
    {"SetStopFlag", "i"},                      // 0x8028
    {"ResetStopFlag", "i"},                    // 0x8029
    {"SetChrInfoFlag", "sI"},                  // 0x802A
    {"ResetChrInfoFlag", "sI"},                // 0x802B
    {"SetFlag", "II"},                         // 0x802C
    {"SetChrWork", "siV"},                     // 0x802D
    {"SetWork", "iV"},                         // 0x802E
    {"JoinParty", "i"},                        // 0x802F
    {"JoinGuest", "i"},                        // 0x8030
    {"SeparateParty", "i"},                    // 0x8031
    {"FadeOut", "ii"},                         // 0x8032
    {"FadeIn", "ii"},                          // 0x8033
    {"CrossFade", "i"},                        // 0x8034
    {"MenuReset", ""},                         // 0x8035
    {"MenuAdd", "Is"},                         // 0x8036
    {"MenuOpen", "IIIIIii"},                   // 0x8037
    {"MenuClose", "II"},                       // 0x8038
    {"YesNoMenu", "isi"},                      // 0x8039
    {"MiniGame", "i"},                         // 0x803A
    {"PlayBGM", "ii"},                         // 0x803B
    {"StopBGM", "I"},                          // 0x803C
    {"PlaySE", "IIi"},                         // 0x803D
    {"PlaySE3D", "IFFFIi"},                    // 0x803E
    {"SetName", "s"},                          // 0x803F
    {"TalkMes", "ssss"},                       // 0x8040
    {"Message2", "iiissssssssss"},             // 0x8041
    {"WaitPrompt", ""},                        // 0x8042
    {"ClosePrompt", ""},                       // 0x8043
    {"Portrait_Load", "Is"},                   // 0x8044
    {"Portrait_Unload", "I"},                  // 0x8045
    {"Portrait_Create", "IFFFFFFFII"},         // 0x8046
    {"Portrait_Close", "I"},                   // 0x8047
    {"Portrait_Anime", "IIFFFFI"},             // 0x8048
    {"Portrait3D_Set", "isVV"},                // 0x8049
    {"Portrait3D_Release", "i"},               // 0x804A
    {"Portrait3D_Create", "iVVVVVVV"},         // 0x804B
    {"Portrait3D_Close", "i"},                 // 0x804C
    {"Portrait3D_Anime", "iiiVVVVV"},          // 0x804D
    {"ExecuteCmd", "issssssssssssss"},         // 0x804E
    {"ExecuteFunc", "is"},                     // 0x804F
    {"WaitThread", "V"},                       // 0x8050
    {"WaitThread2", "s"},                      // 0x8051
    {"StopThread", "i"},                       // 0x8052
    {"StopThread2", "s"},                      // 0x8053
    {"EventCue", "s"},                         // 0x8054
    {"HP_Heal", "sV"},                         // 0x8055
    {"HP_Recover", "f"},                       // 0x8056
    {"HPMax_Recover", "i"},                    // 0x8057
    {"SP_Recover", "i"},                       // 0x8058
    {"SPMax_Recover", ""},                     // 0x8059
    {"RepairSkillCount", ""},                  // 0x805A
    {"SetCameraMode", "i"},                    // 0x805B
    {"SetCameraZPlane", "ff"},                 // 0x805C
    {"ResetCameraZPlane", ""},                 // 0x805D
    {"ChangeCamera", "s"},                     // 0x805E
    {"Effect", "ifffifiii"},                   // 0x805F
    {"Effect2", "iffffifiii"},                 // 0x8060
    {"ChrEffect", "siffffiiiffi"},             // 0x8061
    {"ChrEffect2", "sissfiiffi"},              // 0x8062
    {"ChrSpecular", "sffffffiii"},             // 0x8063
    {"Hagitori", ""},                          // 0x8064
    {"Hagitori2", ""},                         // 0x8065
    {"ChangeFace", "ssss"},                    // 0x8066
    {"HeadYes", "sii"},                        // 0x8067
    {"HeadNo", "sii"},                         // 0x8068
    {"Look", "sii"},                           // 0x8069
    {"LookChr", "ss"},                         // 0x806A
    {"LookTo", "sfff"},                        // 0x806B
    {"LookVec", "sfff"},                       // 0x806C
    {"LookReset", "s"},                        // 0x806D
    {"Emotion", "sfiiii"},                     // 0x806E
    {"MapHide", "si"},                         // 0x806F
    {"MapAnime", "ss"},                        // 0x8070
    {"MapAnimeIndex", "ssi"},                  // 0x8071
    {"MapAnimeLast", "ss"},                    // 0x8072
    {"ShopOpen", "i"},                         // 0x8073
    {"ShowMinipop", "ii"},                     // 0x8074
    {"ChangeItemState", "i"},                  // 0x8075
    {"EventBox", "ii"},                        // 0x8076
    {"EventBox2", "si"},                       // 0x8077
    {"EventAreaEnable", "si"},                 // 0x8078
    {"ChangeItemSlot", "ii"},                  // 0x8079
    {"DeleteItem", "VV"},                      // 0x807A
    {"GetItem", "VV"},                         // 0x807B
    {"GetItemMessage", "iV"},                  // 0x807C
    {"AddItemLog", "iss"},                     // 0x807D
    {"ResetMotion", "sV"},                     // 0x807E
    {"PlayMMV", "ssi"},                        // 0x807F
    {"if", nullptr},                           // 0x8080
    {"else if", nullptr},                      // 0x8081
    {"else", nullptr},                         // 0x8082
    {"switch", nullptr},                       // 0x8083
    {"while", nullptr},                        // 0x8084
    {nullptr, nullptr},                        // 0x8085
    {"break", nullptr},                        // 0x8086
    {nullptr, nullptr},                        // 0x8087
    {"case", nullptr},                         // 0x8088
    {"default", nullptr},                      // 0x8089
    {"FreeMove", "sVVVff"},                    // 0x808A
    {"ResetFollowPoint", ""},                  // 0x808B
    {"ResetPartyPos", ""},                     // 0x808C
    {"CurePoison", ""},                        // 0x808D
    {"EarthQuake", "ffi"},                     // 0x808E
    {"SetLevel", "si"},                        // 0x808F
    {"EquipWeapon", "sV"},                     // 0x8090
    {"EquipArmor", "sV"},                      // 0x8091
    {"EquipShield", "sV"},                     // 0x8092
    {"EquipAccessory", "sVi"},                 // 0x8093
    {"Entry", "i"},                            // 0x8094
    {"EntryOn", "ii"},                         // 0x8095
    {"SetEventParam", "sffffff"},              // 0x8096
    {"SetCheckPoint", "i"},                    // 0x8097
    {"GetCheckPoint", "ii"},                   // 0x8098
    {"WarpMenu", "i"},                         // 0x8099
    {"TopicMenu", ""},                         // 0x809A
    {"DestroyObj", "ffffi"},                   // 0x809B
    {"GetSkill", "iii"},                       // 0x809C
    {"SetSkillShortCut", "iii"},               // 0x809D
    {"SetLeverState", "si"},                   // 0x809E
    {"SetLeverNotChange", "si"},               // 0x809F
    {"BtlPopup", "ss"},                        // 0x80A0
    {"AddEX", "f"},                            // 0x80A1
    {"SetPartyMember", "iii"},                 // 0x80A2
    {"SavePartyMember", ""},                   // 0x80A3
    {"RestorePartyMember", ""},                // 0x80A4
    {"SetEventPartyChr", "s"},                 // 0x80A5
    {"LoadEventPartyChr", ""},                 // 0x80A6
    {"ReleaseEventPartyChr", ""},              // 0x80A7
    {"TimeStop", "i"},                         // 0x80A8
    {"PartyMenu", ""},                         // 0x80A9
    {"ResetCameraObserver", "i"},              // 0x80AA
    {"DoorOpen", "sii"},                       // 0x80AB
    {"DoorClose", "sii"},                      // 0x80AC
    {"ChrAlpha", "sfi"},                       // 0x80AD
    {"ChrColor", "sffffffiii"},                // 0x80AE
    {"MapColor", "iii"},                       // 0x80AF
    {"MapDelProp", "si"},                      // 0x80B0
    {"MapSetProp", "si"},                      // 0x80B1
    {"Blur", "ifi"},                           // 0x80B2
    {"GameOver", ""},                          // 0x80B3
    {"LoadEffect", "s"},                       // 0x80B4
    {"ReleaseEffect", "s"},                    // 0x80B5
    {"TimeAtkStart", "I"},                     // 0x80B6
    {"TimeAtkEnd", ""},                        // 0x80B7
    {"TimeAtkMenuReset", ""},                  // 0x80B8
    {"TimeAtkMenuAdd", "si"},                  // 0x80B9
    {"TimeAtkMenuOpen", "i"},                  // 0x80BA
    {"AutoSave", ""},                          // 0x80BB
    {"ReturnTitle", ""},                       // 0x80BC
    {"StopEffect", "isi"},                     // 0x80BD
    {"StopEmotion", "s"},                      // 0x80BE
    {"PartyChrHide", "s"},                     // 0x80BF
    {"GetItemMessageEx", "iVi"},               // 0x80C0
    {"CopyStatus", "ii"},                      // 0x80C1
    {"Movie", "sii"},                          // 0x80C2
    {"WaitMovie", ""},                         // 0x80C3
    {"EmotionEx", "sfiiiiif"},                 // 0x80C4
    {"SetFumiSwitch", "s"},                    // 0x80C5
    {"StopSE", "i"},                           // 0x80C6
    {"SetEnvSEPlayState", "ii"},               // 0x80C7
    {"SetFog", "iiiiffffffffi"},               // 0x80C8
    {"GetItemMessageExPlus", "iVisii"},        // 0x80C9
    {"ResetPresetCamera", ""},                 // 0x80CA
    {"Cure", "I"},                             // 0x80CB
    {"CampMenu", "I"},                         // 0x80CC
    {"ResetMoveVec", "s"},                     // 0x80CD
    {"PlayBGMB", "ii"},                        // 0x80CE
    {"RemovePartyEquip", "ii"},                // 0x80CF
    {"AddStatus", "iii"},                      // 0x80D0
    {"SetPlaceName", "s"},                     // 0x80D1
    {"YesNoMenuEx", "isii"},                   // 0x80D2
    {"SetPartyPosEntryOut", ""},               // 0x80D3
    {"MPMenu", "II"},                          // 0x80D4
    {"SetMapMarker", "iiiiiiii"},              // 0x80D5
    {"DelMapMarker", "iiiii"},                 // 0x80D6
    {"DeleteArgMarker", "i"},                  // 0x80D7
    {"SetEventNPC", "siii"},                   // 0x80D8
    {"PuzzleOpen", "i"},                       // 0x80D9
    {"SetPortal", "i"},                        // 0x80DA
    {"CreateKoma", "iiiiiiiiiiiiff"},          // 0x80DB
    {"CloseKoma", "iiiiff"},                   // 0x80DC
    {"Portrait_SetKoma", "ii"},                // 0x80DD
    {"SetKomaInfo", "iii"},                    // 0x80DE
    {"SetKomaColor", "iiiiiii"},               // 0x80DF
    {"MoveKoma", "iifffi"},                    // 0x80E0
    {"MoveKomaEx", "iifffffffffi"},            // 0x80E1
    {"VibratePortrait", "iiiiiiiii"},          // 0x80E2
    {"VibrateKoma", "iiiiiiii"},               // 0x80E3
    {"SetFadeColor", "iii"},                   // 0x80E4
    {"Portrait_Change", "isi"},                // 0x80E5
    {"HP_ORecover", "sV"},                     // 0x80E6
    {"ChangeHDRBaseLum", "ifi"},               // 0x80E7
    {"ChangeHDRSoftFocus", "ifi"},             // 0x80E8
    {"ChangeHDRDoF", "ifi"},                   // 0x80E9
    {"ResetHDRParam", "ii"},                   // 0x80EA
    {"MapNodeEvent", "si"},                    // 0x80EB
    {"EventAttack", "iiiii"},                  // 0x80EC
    {"EventDamage", "sV"},                     // 0x80ED
    {"WaitAnimation", "sii"},                  // 0x80EE
    {"MoveToEx3", "sfffffii"},                 // 0x80EF
    {"EvTimeShift", "ii"},                     // 0x80F0
    {"SetDiaryFlag", "II"},                    // 0x80F1
    {"QuestBoard", "i"},                       // 0x80F2
    {"ReturnMemoryMenu", ""},                  // 0x80F3
    {"Set3DParticle", "iffffffffffffff"},      // 0x80F4
    {"Change3DParticleParam", "ifffff"},       // 0x80F5
    {"Change3DParticleVec", "iffffffffffff"},  // 0x80F6
    {"Stop3DParticle", "i"},                   // 0x80F7
    {"SetOverlay", "iiiffiii"},                // 0x80F8
    {"StopOverlay", "i"},                      // 0x80F9
    {"SetParent", "sss"},                      // 0x80FA
    {"ChrNodeHide", "ssii"},                   // 0x80FB
    {"ForceChangeCamera", "s"},                // 0x80FC
    {"RollCamera", "ifi"},                     // 0x80FD
    {"CheckChrAngle", "issff"},                // 0x80FE
    {"CheckChrDistance", "issff"},             // 0x80FF
    {"SetMapViewPos", "ii"},                   // 0x8100
    {"ResetTracks", ""},                       // 0x8101
    {"DiscoverMemory", "s"},                   // 0x8102
    {"StartZapping", "if"},                    // 0x8103
    {"StopZapping", "i"},                      // 0x8104
    {"ChrLightState", "siii"},                 // 0x8105
    {"ChrLightRadius", "siffffff"},            // 0x8106
    {"ChrLightColor", "siifff"},               // 0x8107
    {"CreateLight", "sssf"},                   // 0x8108
    {"SetLightState", "ss"},                   // 0x8109
    {"SetLightRadius", "sfffffff"},            // 0x810A
    {"SetLightColor", "siffff"},               // 0x810B
    {"CureAll", ""},                           // 0x810C
    {"SetCondition", "si"},                    // 0x810D
    {"PlaySELabel", "IIii"},                   // 0x810E
    {"PlaySE3DLabel", "IFFFIii"},              // 0x810F
    {"StopSELabel", "i"},                      // 0x8110
    {"FadeSELabel", "iiiii"},                  // 0x8111
    {"FadeBGM", "ii"},                         // 0x8112
    {"SetWeaponKillScript", "iiis"},           // 0x8113
    {"Timer", "is"},                           // 0x8114
    {"VisualName", "si"},                      // 0x8115
    {"SetArgInitPos", "sfff"},                 // 0x8116
    {"PlayVoice", "II"},                       // 0x8117
    {"PlayVoice3D", "IFFFI"},                  // 0x8118
    {"StopVoice", "i"},                        // 0x8119
    {"SetShadowBound", "ff"},                  // 0x811A
    {"ResetShadowBound", ""},                  // 0x811B
    {"GetTrophy", "i"},                        // 0x811C
    {"MemoryMenu", "i"},                       // 0x811D
    {"RemoveEquipAll", ""},                    // 0x811E
    {"EndTimeAtk", ""},                        // 0x811F
};
// Opcodes 0x8000 to 0x811F make 0x120 = 288 entries. The check catches an entry lost or added by
// accident, but not two that have changed places. The number 288 also stands in WordIndex and in
// RunsWhenRestricted, so a longer table needs those raised as well, together with the upper bound
// in InRange.
static_assert(sizeof kCommands / sizeof kCommands[0] == 288);

// The opcodes for which RunsWhenRestricted answers true. Their order is free and a repeated one
// would do no harm, since each just sets its flag. Membership goes by single opcode and not by
// family: the Turn commands are listed but Look and HeadYes are not, and MoveCamera is listed but
// ChangeCamera is not.
constexpr uint16_t kRestricted[] = {
    kEvChangeAnimation,
    kEvWait,
    kEvSetChrPos,
    kEvMove,
    kEvMoveTo,
    kEvMoveToChr,
    kEvMoveEx,
    kEvMoveToEx,
    kEvMoveToEx2,
    kEvMoveToChrEx,
    kEvTurn,
    kEvTurn2,
    kEvTurnTo,
    kEvTurnToVec,
    kEvTurnToChr,
    kEvJump,
    kEvDash,
    kEvForceDash,
    kEvMoveZ,
    kEvMoveRotate,
    kEvMoveCameraAt,
    kEvRotateCamera,
    kEvChangeCameraZoom,
    kEvChangeCameraPers,
    kEvChangeCameraElevation,
    kEvChangeCameraDistance,
    kEvMoveCamera,
    kEvSaveCamera,
    kEvRestoreCamera,
    kEvMoveToEx3,
    kEvRollCamera,
};

// Both ends belong to the range. The test has to come before kEvEndOfBlock is subtracted, because
// a smaller opcode would otherwise give an index outside the table. It looks at the full 32 bits,
// so 0x18013 is refused and not mistaken for 0x8013. Passing does not promise a word: 0x8085 is in
// range and has none.
bool InRange(uint32_t opcode) { return opcode >= kEvEndOfBlock && opcode <= kEvEndTimeAtk; }

// The opcodes that have a word, sorted by word, for a binary search.
struct WordIndex {
  // Room for the whole table, though only the first count elements are filled. The rest stay 0,
  // which is not an opcode of the table, so sorting and searching have to stop at count.
  std::array<uint16_t, 288> opcodes{};
  // Ends at 285 with the present table, as three of the 288 entries have no word.
  uint32_t count = 0;

  // Collects the opcodes in table order first and sorts them afterwards. Opcodes are stored and
  // not pointers to the words, so a hit in the search is already the answer.
  WordIndex() {
    // Entries without a word are left out because strcmp must not be given a null pointer. Control
    // words are kept even though their kinds are null, so "if" can be found as well.
    for (uint32_t n = 0; n < 288; ++n)
      if (kCommands[n].word != nullptr) opcodes[count++] = static_cast<uint16_t>(kEvEndOfBlock + n);
    // Sorts the filled part only; a leftover 0 in the comparison would index far in front of the
    // table.
    std::sort(opcodes.begin(), opcodes.begin() + count, [](uint16_t a, uint16_t b) {
      // strcmp order puts capitals before small letters, so "Wait" comes before "break".
      // FindEventCommand has to compare in the same way, or its binary search would miss words
      // that are there.
      return std::strcmp(kCommands[a - kEvEndOfBlock].word, kCommands[b - kEvEndOfBlock].word) < 0;
    });
  }
};

const WordIndex& Index() {
  // Built on the first call and shared by later ones. The language guarantees that this happens
  // once, even if several threads arrive together, and being const it is not changed afterwards.
  // The table it reads is a compile-time constant, so a search made during static initialization
  // works too.
  static const WordIndex index;
  return index;
}

}  // namespace

// Null means either that the opcode is out of range or that its entry has no word; a caller cannot
// tell the two apart. The text is a string literal, so it stays valid for the whole run and must
// not be freed.
const char* EventCommandWord(uint32_t opcode) {
  return InRange(opcode) ? kCommands[opcode - kEvEndOfBlock].word : nullptr;
}

// Callers need to keep null and the empty string apart. 0x8009, "WaitFade", gives "" for a command
// without arguments, whereas 0x8080, "if", gives null, as does an opcode out of range. Null
// therefore has to be tested before the letters are read.
const char* EventArgKinds(uint32_t opcode) {
  return InRange(opcode) ? kCommands[opcode - kEvEndOfBlock].kinds : nullptr;
}

// Returns 0 when the word is null or unknown. That cannot be confused with a hit, since the
// opcodes in the table start at 0x8000. The match is exact: "Turn" gives 0x8013 and "turn" gives
// 0. For a word that is found, EventCommandWord leads back to the same text.
uint16_t FindEventCommand(const char* word) {
  if (word == nullptr) return 0;
  const WordIndex& index = Index();
  const uint16_t* begin = index.opcodes.data();
  // The end is taken from count and not from the array's size, which keeps the unused zeros out of
  // the search.
  const uint16_t* end = begin + index.count;
  // lower_bound passes the element first and the wanted value second, hence the two different
  // parameter types. With 285 words the search needs at most nine of these comparisons.
  const uint16_t* at = std::lower_bound(begin, end, word, [](uint16_t op, const char* w) {
    return std::strcmp(kCommands[op - kEvEndOfBlock].word, w) < 0;
  });
  // lower_bound gives the first word that is not less than the wanted one, which need not be equal
  // to it. "Turn1" stops at "Turn2", so the second comparison fails and the result is 0. A word
  // sorting after the last one, "while", gives end, which must not be read; that is why this test
  // comes first.
  return at != end && std::strcmp(kCommands[*at - kEvEndOfBlock].word, word) == 0 ? *at : 0;
}

// Answers by flag and does not walk the list on each call. MoveTo gives true, Look gives false,
// and an opcode outside the table gives false as well.
bool RunsWhenRestricted(uint32_t opcode) {
  // The lambda runs during compilation, so nothing is set up at run time. It also guards the list:
  // an opcode in kRestricted that lies outside the table would index past the array, which is not
  // allowed in a constant expression and stops the build.
  static constexpr std::array<bool, 288> kRuns = [] {
    // Starts with every flag false, so a new command stays out of restricted mode until it is
    // added to kRestricted.
    std::array<bool, 288> runs{};
    for (uint16_t op : kRestricted) runs[op - kEvEndOfBlock] = true;
    return runs;
  }();
  // The range check has to stand on the left, since && then skips the array access for an opcode
  // that has no flag.
  return InRange(opcode) && kRuns[opcode - kEvEndOfBlock];
}
