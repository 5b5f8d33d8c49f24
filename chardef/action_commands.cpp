/*
 * Holds the constant table that describes the action-script statement words, and the two lookups
 * into it. Position carries meaning: an entry sits at its opcode minus 0xC000, so the opcode
 * lookup is a plain index, while the word lookup scans from the front. A compile-time check walks
 * the table and stops the build when an entry is out of place or lists too many arguments. Nothing
 * here runs a command. Handlers installed under the same opcodes read arguments by position, so an
 * argument string and its handler have to change together.
 */
#include "chardef/action_commands.h"

#include <cstring>

namespace {

constexpr ActionForm kCommand = ActionForm::kCommand;
constexpr ActionForm kBlock = ActionForm::kBlock;
constexpr ActionForm kTextOnly = ActionForm::kTextOnly;
constexpr ActionForm kUnused = ActionForm::kUnused;

}  // namespace

// The last two columns are independent: args is what the compiler writes, tokens is the text
// reader's limit. StopAnimation compiles no argument yet allows 1 token, and ResetAtariFlag
// compiles two but splits off 1. A row without a word still has to stay, or the rows after it
// would shift to wrong opcodes. The array is constexpr so that the check below can read it during
// compilation; the extern declaration in the header is what keeps it visible to other sources.
constexpr ActionCommand kActionCommands[kActionCommandCount] = {
    {0xC000, "Animation", kCommand, "TTFI", 4},
    {0xC001, "Wait", kCommand, "I", 1},
    {0xC002, "WaitAnimation", kCommand, "", 0},
    {0xC003, "Wait2", kCommand, "I", 1},
    {0xC004, "Wait3", kCommand, "I", 1},
    {0xC005, "Wait4", kCommand, "I", 1},
    {0xC006, "Wait5", kCommand, "I", 1},
    {0xC007, "WaitKey", kCommand, "I", 1},
    {0xC008, "WaitFling", kCommand, "", 0},
    {0xC009, "WaitJumping", kCommand, "", 0},
    {0xC00A, "WaitProcess", kCommand, "III", 3},
    {0xC00B, "Next", kCommand, "T", 1},
    {0xC00C, "Next2", kCommand, "T", 1},
    {0xC00D, "StopAnimation", kCommand, "", 1},
    {0xC00E, "StartAnimation", kCommand, "TF", 2},
    {0xC00F, "SetMutekiTime", kCommand, "I", 1},
    {0xC010, "Dash", kCommand, "IF", 2},
    {0xC011, "Dash2", kCommand, "IFF", 3},
    {0xC012, "DashKey", kCommand, "IFF", 3},
    {0xC013, "DashKey2", kCommand, "IFF", 3},
    {0xC014, "ForceDash", kCommand, "IF", 2},
    {0xC015, "ForceDash2", kCommand, "IFF", 3},
    {0xC016, "ForceDash3", kCommand, "IF", 2},
    {0xC017, "ForceDashKey", kCommand, "IFF", 3},
    {0xC018, "ForceDashKey2", kCommand, "IFF", 3},
    {0xC019, "ForceDashKeyAll", kCommand, "IFF", 3},
    {0xC01A, "LookNearChar", kCommand, "IF", 2},
    {0xC01B, "SetRSpd", kCommand, "IF", 2},
    {0xC01C, "SetSpdMul", kCommand, "IF", 2},
    {0xC01D, "SetSpdGain", kCommand, "IF", 2},
    {0xC01E, "ShadowPush", kCommand, "F", 1},
    {0xC01F, "ShadowPop", kCommand, "F", 1},
    {0xC020, "Jump", kCommand, "IF", 2},
    {0xC021, "ForceJump", kCommand, "IF", 2},
    {0xC022, "Specular", kCommand, "FFFFFFFFF", 9},
    {0xC023, "EnableChange", kCommand, "II", 2},
    {0xC024, "EnableTurn", kCommand, "II", 2},
    {0xC025, "EnableTurn2", kCommand, "II", 2},
    {0xC026, "CheckChange", kCommand, "", 1},
    {0xC027, "Change", kCommand, "T", 1},
    {0xC028, "Change2", kCommand, "T", 1},
    {0xC029, "PlaySE", kCommand, "IIFFFII", 7},
    {0xC02A, "PlaySE2", kCommand, "IIII", 4},
    {0xC02B, "Face", kCommand, "ITTII", 5},
    {0xC02C, "InputStart", kCommand, "I", 1},
    {0xC02D, "InputEnd", kCommand, "I", 1},
    {0xC02E, "EarthQuake", kCommand, "FFI", 3},
    {0xC02F, "Emotion", kCommand, "FFIIIIF", 7},
    {0xC030, "ForceTurn", kCommand, "IF", 2},
    {0xC031, "Slow", kCommand, "IFI", 3},
    {0xC032, "SetHitStopTime", kCommand, "II", 2},
    {0xC033, "ZoomFOV", kCommand, "IFIF", 4},
    {0xC034, "Blur", kCommand, "IIFI", 4},
    {0xC035, "SetObjR2", kCommand, "IF", 2},
    {0xC036, "if", kBlock, "", kConditionTokens},
    {0xC037, "else if", kBlock, "", kConditionTokens},
    {0xC038, "else", kBlock, "", 0},
    {0xC039, "switch", kBlock, "", kConditionTokens},
    {0xC03A, "Process", kCommand, "I", 1},
    {0xC03B, "Priority", kCommand, "I", 1},
    {0xC03C, "Synchro", kCommand, "IT", 2},
    {0xC03D, "AttackFlag", kCommand, "I", 1},
    {0xC03E, "SetActFlag", kCommand, "II", 2},
    {0xC03F, "ResetActFlag", kCommand, "II", 2},
    {0xC040, "SetActFlag2", kCommand, "II", 2},
    {0xC041, "ResetActFlag2", kTextOnly, "", 2},
    {0xC042, "SetAtariFlag", kCommand, "TI", 2},
    {0xC043, "ResetAtariFlag", kCommand, "TI", 1},
    {0xC044, "ChrEffect", kCommand, "TIFFFFIIIFFI", 12},
    {0xC045, "ChrEffect2", kCommand, "TITTFIIFFI", 10},
    {0xC046, "Effect", kCommand, "IFFFFIIIFFI", 11},
    {0xC047, "Effect2", kCommand, "ITTFIIFFI", 9},
    {0xC048, "Effect3", kCommand, "ITFFFFIIIFFI", 12},
    {0xC049, "SystemEffect", kCommand, "IFFFFIIIFI", 10},
    {0xC04A, "SystemEffect2", kCommand, "ITTFIIFI", 8},
    {0xC04B, "SetChrWork", kCommand, "IIF", 3},
    {0xC04C, "FootSE", kCommand, "I", 1},
    {0xC04D, "BtlVoice", kCommand, "IIIII", 5},
    {0xC04E, nullptr, kUnused, "", -1},
    {0xC04F, "Provoke", kCommand, "IIF", 3},
    {0xC050, "Roar", kCommand, "IIF", 3},
    {0xC051, "ErkEX", kCommand, "I", 1},
    {0xC052, "SetStunMul", kCommand, "IF", 2},
    {0xC053, "NodeHide", kCommand, "TI", 2},
    {0xC054, "NodeAnime", kCommand, "TTI", 3},
    {0xC055, "break", kBlock, "", 1},
    {0xC056, nullptr, kBlock, "", -1},  // a closing word of the punctuation set
    {0xC057, "case", kBlock, "", -1},
    {0xC058, "default", kBlock, "", -1},
    {0xC059, nullptr, kBlock, "", -1},  // the block opening after if, else if, else and switch
    {0xC05A, nullptr, kUnused, "", -1},
    {0xC05B, "EffectContinue", kCommand, "IIIIIF", 6},
    {0xC05C, "PlaySEContinue", kCommand, "IIFFFIIIII", 10},
    {0xC05D, "PlaySEContinueEX", kCommand, "IIFFFIIIIIII", 12},
    {0xC05E, "WaitFling2", kCommand, "I", 1},
    {0xC05F, "WaitJumping2", kCommand, "I", 1},
    {0xC060, "AddJump", kCommand, "IF", 2},
    {0xC061, "SetEventChangeAnime", kCommand, "IIT", 3},
    {0xC062, "SetInfoFlag", kCommand, "III", 3},
    {0xC063, "SetEventNextAnime", kCommand, "IIT", 3},
    {0xC064, "EffectX", kCommand, "IFFFFFIIIFFI", 12},
    {0xC065, "Blast", kCommand, "IFIIII", 6},
    {0xC066, "Blast2", kCommand, "ITFIIII", 7},
    {0xC067, "BlastPos", kCommand, "IFFFFIIII", 9},
    {0xC068, "SetHitSlowTime", kCommand, "II", 2},
    {0xC069, "SetHitFloatPow", kCommand, "IF", 2},
    {0xC06A, "ResetNodeAnime", kCommand, "T", 1},
    {0xC06B, "IKOn", kCommand, "ITI", 3},
    {0xC06C, "Color", kCommand, "FFFFFFFFFFF", 11},
    {0xC06D, "SetAIMoveMode", kCommand, "I", 1},
    {0xC06E, "LightSetState", kCommand, "III", 3},
    {0xC06F, "LightSetRadius", kCommand, "IFFF", 4},
    {0xC070, "LightSetColor", kCommand, "IFFF", 4},
    {0xC071, "LightSetAttenuate", kCommand, "IFFF", 4},
    {0xC072, "LightSetBrightness", kCommand, "IFFF", 4},
    {0xC073, "PushContinue", kCommand, "IFFIIII", 7},
    {0xC074, "ChaoticAura", kCommand, "I", 1},
    {0xC075, "StopEffectId", kCommand, "II", 2},
};

namespace {

// Runs only in the static_assert below. It compares each opcode with its position and measures
// each argument string; the token counts are not checked against either.
constexpr bool TableInOrder() {
  for (int32_t i = 0; i < kActionCommandCount; ++i) {
    const ActionCommand& c = kActionCommands[i];
    // Also catches a missing row: the array would be filled up with zeroed entries, whose opcode 0
    // never matches, and the return comes before their null args could be read.
    if (c.opcode != kActionOpcodeFirst + i) return false;
    int32_t n = 0;
    while (c.args[n] != '\0') ++n;
    // The limit is reached but not passed: ChrEffect's "TIFFFFIIIFFI" has exactly 12 letters, so a
    // thirteenth stops the build.
    if (n > kMaxActionArgs) return false;
  }
  return true;
}
static_assert(TableInOrder(), "one entry per opcode, in order, with at most 12 arguments");

}  // namespace

// Constant-time lookup. A result that isn't null can still be an entry without a word, such as
// 0xC04E, so callers must test word or form before using the name.
const ActionCommand* GetActionCommand(uint16_t opcode) {
  // Signed arithmetic makes an opcode below the range negative instead of letting it wrap. 0xC03C
  // gives 60, the Synchro row; 0xBFFF gives -1 and 0xC076 gives 118, and both return null.
  const int32_t index = static_cast<int32_t>(opcode) - kActionOpcodeFirst;
  return index >= 0 && index < kActionCommandCount ? &kActionCommands[index] : nullptr;
}

// Finds kCommand entries only. Block words such as "if" or "break" and the text-only
// "ResetActFlag2" return null although the table holds them. The result points into the static
// table, so it stays valid and must not be freed.
const ActionCommand* FindCompiledCommand(const char* word) {
  if (word == nullptr || word[0] == '\0') return nullptr;
  for (const ActionCommand& c : kActionCommands) {
    // The form test has to come first: the entries with a null word are all kBlock or kUnused, so
    // it keeps them from being dereferenced. A new kCommand row therefore needs a word. Comparing
    // the first letter spares most strcmp calls.
    if (c.form == ActionForm::kCommand && c.word[0] == word[0] && std::strcmp(c.word, word) == 0) return &c;
  }
  return nullptr;
}
