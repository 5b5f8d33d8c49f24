// The action-script statement codes and expression operators the chardef
// tests write, as literals: a test pins the code the compiler must give.
#pragma once

#include <cstdint>

// In the anonymous namespace, as each test file's own constants were: in the
// tests' code they stand before the engine's enumerators of the same names.
namespace {

// Statements.
constexpr uint16_t kAnimation = 0xC000, kWait = 0xC001, kWaitAnimation = 0xC002, kWait2 = 0xC003,
                   kWait3 = 0xC004, kWait4 = 0xC005, kWait5 = 0xC006, kWaitKey = 0xC007,
                   kWaitFling = 0xC008, kWaitJumping = 0xC009, kWaitProcess = 0xC00A, kNext = 0xC00B,
                   kNext2 = 0xC00C, kStop = 0xC00D, kStart = 0xC00E, kSetMutekiTime = 0xC00F,
                   kDash = 0xC010, kDash2 = 0xC011, kDashKey = 0xC012, kDashKey2 = 0xC013,
                   kForceDash = 0xC014, kForceDash3 = 0xC016, kForceDashKeyAll = 0xC019,
                   kLookNearChar = 0xC01A, kSetRSpd = 0xC01B, kSetSpdMul = 0xC01C, kShadowPush = 0xC01E,
                   kShadowPop = 0xC01F, kJump = 0xC020, kForceJump = 0xC021, kEnableChange = 0xC023,
                   kEnableTurn = 0xC024, kEnableTurn2 = 0xC025, kCheckChange = 0xC026, kChange = 0xC027,
                   kChange2 = 0xC028, kPlaySE = 0xC029, kPlaySE2 = 0xC02A, kFace = 0xC02B,
                   kInputStart = 0xC02C, kInputEnd = 0xC02D, kEarthQuake = 0xC02E, kForceTurn = 0xC030,
                   kSetHitStopTime = 0xC032, kSetObjR2 = 0xC035, kProcess = 0xC03A, kPriority = 0xC03B,
                   kSynchro = 0xC03C, kAttackFlag = 0xC03D, kSetActFlag = 0xC03E, kResetActFlag2 = 0xC041,
                   kSetAtariFlag = 0xC042, kResetAtariFlag = 0xC043, kSetChrWork = 0xC04B,
                   kFootSE = 0xC04C, kBtlVoice = 0xC04D, kRoar = 0xC050, kSetStunMul = 0xC052,
                   kNodeHide = 0xC053, kNodeAnime = 0xC054, kWaitFling2 = 0xC05E, kWaitJumping2 = 0xC05F,
                   kAddJump = 0xC060, kEventChange = 0xC061, kSetInfoFlag = 0xC062, kEventNext = 0xC063,
                   kSetHitSlowTime = 0xC068, kSetHitFloatPow = 0xC069, kResetNodeAnime = 0xC06A,
                   kIKOn = 0xC06B, kSetAIMoveMode = 0xC06D, kLightSetState = 0xC06E,
                   kLightSetRadius = 0xC06F, kLightSetColor = 0xC070, kLightSetAttenuate = 0xC071,
                   kLightSetBrightness = 0xC072, kPushContinue = 0xC073, kChaoticAura = 0xC074;

// Expression operators.
constexpr uint16_t kOpMul = 3, kOpAdd = 6, kOpGreater = 10, kOpEqual = 14, kOpVariable = 28, kOpFlag = 31,
                   kOpWork = 32, kOpActionFlag = 40, kOpRand = 41, kOpGetNo = 48;

}  // namespace
