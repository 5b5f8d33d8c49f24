// Screen, effect and movie commands: each fills the values of an outside
// service (scene fade, screen filter, fog, HDR, effects, weather, overlay,
// zapping, movies) and finishes; none waits for its effect to end.
#include "script/commands/screen_commands.h"

#include <algorithm>
#include <cstring>

#include "actor/screen_effects.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "effect/effect_hit_info.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "effect/scene_fade.h"
#include "effect/weather.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/play_services.h"
#include "graphics/texture/mmv3.h"
#include "model/model_node.h"
#include "render/scene_fade_draw.h"
#include "render/tex_mgr_y.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/paths.h"

// The test for 90 comes first because a hold of 90 also passes the test for 45. Thirty frames
// become 15 at a hold of 50 and 7 at a hold of 100, as the division drops the remainder.
int32_t CrossFadeFrames(int32_t frames, int32_t skipHold) {
  if (skipHold > 0) {
    if (skipHold >= 90)
      frames /= 4;
    else if (skipHold >= 45)
      frames /= 2;
  }
  // Catches both a short fade divided down to nothing, such as 3 / 4 = 0, and a script that asks
  // for 0 or fewer frames.
  return std::max(frames, 1);
}

// Doubles from 1 until the size is covered or the limit is reached: 300 gives 512, 256 stays 256,
// and 0 gives 1. A size of 640 also stops at 512, so the side can be smaller than the picture.
int32_t MovieTextureSide(int32_t size) {
  int32_t side = 1;
  while (side < size && side < kMovieTextureMax) side *= 2;
  return side;
}

namespace {

// One degree in radians. Multiply to turn a script's degrees into radians and divide to go back;
// both directions are used below.
constexpr float kDegrees = 0.0174533f;

// Null while there is no game object; the fade handlers then skip the fade and complete the
// command as usual.
SceneFade* Fade() {
  CGame* game = GetGame();
  return game != nullptr ? &game->sceneFade : nullptr;
}

// "FadeOut" and "FadeIn": the fade starts and takes its first step.
template <void (*Start)(SceneFade*, int32_t, int32_t)>
const uint8_t* FadeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (SceneFade* fade = Fade()) {
    Start(fade, ArgI(args, 0), ArgI(args, 1));
    StepFade(fade);
  }
  return CommandFinished(next, advance, context);
}

// Mode 4 shows the frame captured before the cut fading out: the graphics
// kernel captures it and blends it away. The thread goes on next frame, once
// the capture exists.
const uint8_t* CrossFadeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  SceneFade* fade = Fade();
  GameMain* scene = GetGameMain();
  if (fade != nullptr) {
    // The skip hold lives in the game scene. Without a scene it counts as 0, and the fade keeps
    // the length the script gave.
    SceneFadeCrossfade(fade, CrossFadeFrames(ArgI(args, 0), scene != nullptr ? scene->ffHold : 0));
    StepFade(fade);
  }
  return CommandDone(next, advance, context, 0);
}

// Sets the three colour bytes and starts no fade itself. The cast keeps the low byte, so
// components belong in 0 to 255; 256 would become 0.
const uint8_t* SetFadeColorHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  if (SceneFade* fade = Fade())
    for (int32_t c = 0; c < 3; ++c) fade->colour[c] = static_cast<uint8_t>(ArgI(args, c));
  return CommandFinished(next, advance, context);
}

// Works on the game scene's own screen fade, not on the game object's sceneFade that the fade
// commands above use.
const uint8_t* BlurHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    scene->SetScreenFade(static_cast<uint32_t>(ArgI(args, 0)), ArgF(args, 1), ArgI(args, 2));
  return CommandFinished(next, advance, context);
}

}  // namespace

// The argument layout is made for four day phases: colours in 0 to 3, near and far pairs in 4 to
// 11, the frame count in 12. A change to kDayPhases would need new indices here and new script
// lines.
const uint8_t* CmdSetFog(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                         ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandFinished(next, advance, context);
  FogOverride& fog = scene->fogOverride;
  for (int32_t k = 0; k < kDayPhases; ++k) {
    // Forces the top byte to 255, so a script may write plain 0xRRGGBB: 0x8090A0 is stored as
    // 0xFF8090A0.
    fog.phaseColours[k] = static_cast<uint32_t>(ArgI(args, k)) | 0xFF000000u;
    // The pairs are interleaved, near before far: phase 2 takes its near distance from argument 8
    // and its far distance from argument 9.
    fog.phaseNear[k] = ArgF(args, 4 + 2 * k);
    fog.phaseFar[k] = ArgF(args, 5 + 2 * k);
  }
  // A count of 0 or below becomes 1, so the override is never started with no frames left.
  fog.framesLeft = static_cast<float>(std::max(ArgI(args, 12), 1));
  fog.active = 1;
  // The override's current colour is taken from the light colour it holds, scaled from 0..1 to
  // bytes and truncated: 0.5 becomes 127.
  for (int32_t c = 0; c < 3; ++c) fog.colour[c] = static_cast<uint8_t>(fog.lightColour[c] * 255.0f);
  // The current distances come from the light parameters of the map's first model, z for near and
  // w for far. With no such model they keep their earlier values and the map's fog mode stays as
  // it was, although the override is already active.
  if (ModelNode* model = scene->mapRecord.models[0]) {
    fog.currentNear = model->m_lightparam.z;
    fog.currentFar = model->m_lightparam.w;
    scene->mapRecord.fogMode = 2;
  }
  return CommandFinished(next, advance, context);
}

namespace {

// The order must match the channel numbers in HdrValue, because ResetHdrHandler uses one index for
// both.
constexpr float kHdrDefaults[3] = {0.3f, 0.1f, 15.0f};  // base luminance, soft focus, depth of field

// Returns a reference into the filter's values. Channel 0 is the base luminance, 1 the soft focus,
// and any other number the depth of field; the callers here pass 0 to 2.
float& HdrValue(PostFilterParams& p, int32_t channel) {
  return channel == 0 ? p.baseLum : channel == 1 ? p.softFocus : p.dofLevel;
}

// Fills in the transition and leaves the value itself alone. Because it starts from the present
// value, a blend begun during another goes on from where that one stands instead of jumping. From
// 0.3 to 0.5 in 20 frames stores from 0.3, to 0.5, and 20 in both frames and counter.
void StartHdrBlend(PostFilterParams& p, int32_t channel, int32_t kind, float target, int32_t frames) {
  ParamTransition& t = p.transitions[channel];
  // At least one frame, so that a script's 0 still gives a transition with a length.
  const int32_t n = std::max(frames, 1);
  t.from = HdrValue(p, channel);
  t.to = target;
  t.kind = kind;
  t.frames = static_cast<uint32_t>(n);
  t.counter = static_cast<float>(n);
}

// The channel is fixed when the handler is installed, so three event words share this body without
// looking at the opcode.
template <int32_t Channel>
const uint8_t* ChangeHdrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    StartHdrBlend(scene->postFilter, Channel, ArgI(args, 0), ArgF(args, 1), ArgI(args, 2));
  return CommandFinished(next, advance, context);
}

// Blends all three channels back to their defaults with the same kind and length. It replaces
// whatever transitions were set before.
const uint8_t* ResetHdrHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    for (int32_t channel = 0; channel < 3; ++channel)
      StartHdrBlend(scene->postFilter, channel, ArgI(args, 0), kHdrDefaults[channel], ArgI(args, 1));
  return CommandFinished(next, advance, context);
}

// The block of a scripted effect: strength s, the value n twice, the two
// scales 1, and the side, class, class parameter, class flags and grade
// bytes from k, the flag bits and m.
EffectHitInfo ScriptEffectBlock(const ScriptArg* args, int32_t k) {
  // The braces zero the whole block, so fields not set below go out as 0.
  EffectHitInfo info{};
  const auto flags = static_cast<uint32_t>(ArgI(args, k + 2));
  const auto n = static_cast<uint32_t>(ArgI(args, k + 4));
  info.power = ArgF(args, k + 1);
  info.attributes = n;
  info.baseAttributes = n;
  info.valueG = 1.0f;
  info.stunMultiplier = 1.0f;
  info.side = static_cast<uint8_t>(ArgI(args, k));
  // The grade is that of the first bit found, tested from 0x80 down. Flags 0xA0 hold both 0x80 and
  // 0x20 and give 4, not 2.
  info.hitGrade = (flags & 0x80) != 0 ? 4 : (flags & 0x40) != 0 ? 3 : (flags & 0x20) != 0 ? 2 : (flags & 0x01) != 0 ? 1 : 0;
  // Again the first match wins: 0x02 before 0x08 before 0x100. Flags 0x0A therefore give class 8.
  info.hitClass = (flags & 0x02) != 0 ? 8 : (flags & 0x08) != 0 ? 7 : (flags & 0x100) != 0 ? 5 : 0;
  // The tests run in another order than for the class: 0x04 comes first and 0x100 ahead of 0x02.
  // Flags 0x102 thus give class 8 with parameter 254, so do not merge the two choices into one
  // table by class.
  info.hitClassParam = (flags & 0x04) != 0    ? 255
                       : (flags & 0x100) != 0 ? 254
                       : (flags & 0x02) != 0  ? 3
                       : (flags & 0x08) != 0  ? 10
                                              : 0;
  // Bit 0 comes from flag 0x10, the rest from argument k + 3 shifted down by 12. An argument of
  // 0x2000 gives 2, and 3 if flag 0x10 is set too. The cast to unsigned makes the shift bring in
  // zeros, and the byte keeps bits 12 to 19 of the argument.
  info.classFlags =
      static_cast<uint8_t>(((flags & 0x10) != 0 ? 1u : 0u) | (static_cast<uint32_t>(ArgI(args, k + 3)) >> 12));
  return info;
}

// The one way the two effect commands create an object: by position with a null matrix, or by
// matrix with a zero position. The block is passed with its size, so the call knows how many bytes
// belong to it. Nothing is created without a game object.
void CreateScriptEffect(int32_t id, const Vec4& position, const Mat44* start, const EffectHitInfo& info) {
  if (CGame* game = GetGame())
    game->CreateEffectObj(id, &position, nullptr, nullptr, start, 0.0f, &info, static_cast<int32_t>(sizeof info), -1,
                          0, nullptr, nullptr, 1.0f);
}

// Argument 0 is the effect, 1 to 3 its position, and the block takes the five arguments from 4 to
// 8.
const uint8_t* EffectHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase*) {
  const Vec4 at{ArgF(args, 1), ArgF(args, 2), ArgF(args, 3), 1.0f};
  CreateScriptEffect(ArgI(args, 0), at, nullptr, ScriptEffectBlock(args, 4));
  return CommandFinished(next, advance, context);
}

// Adds a turn about the z axis, in degrees, as argument 4. That pushes the effect block one place
// on, to arguments 5 to 9. The place travels in the matrix, so the position is left at zero.
const uint8_t* Effect2Handler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  Mat44 turn;
  MatRotationZ(turn, ArgF(args, 4) * kDegrees);
  turn.Translate(ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
  CreateScriptEffect(ArgI(args, 0), Vec4{}, &turn, ScriptEffectBlock(args, 5));
  return CommandFinished(next, advance, context);
}

// The script's effect-file name: cut at its first "." and to a slot's size.
void EffectFileName(const char* text, char (&name)[kEffectSetNameBytes]) {
  // The copy is cut to the slot's size first, so the search for the dot stays inside the buffer.
  // "smoke.ite" becomes "smoke". Loading and releasing both use this form, which is what lets the
  // release find the name by comparing strings.
  StrCopyTrunc(name, text, sizeof name);
  if (char* dot = std::strchr(name, '.')) *dot = '\0';
}

// Into the first free slot; with none free nothing is loaded.
void LoadEffectFile(GameMain& scene, CGame& game, const char* name) {
  // There is no search for a name already loaded: loading it twice takes two slots, and
  // ReleaseEffectFile later clears both.
  for (auto& slot : scene.scriptEffectNames) {
    if (slot[0] != '\0') continue;
    StrCopyTrunc(slot, name, sizeof slot);
    char relative[64];
    StrFormat(relative, "efx/%s.ite", name);
    // The name "smoke" is read from "efx/smoke.ite" in the data folder. The scene's effect
    // resources are loaded only after the file itself has loaded.
    if (EfxLoadFile(&game.efx, GetPathRing().MakeDataPath(relative)) != 0) scene.LoadEffectSetResources();
    // Ends the search after one slot; without it the file would be loaded into every free slot.
    return;
  }
}

// Every slot of the name, its effects and definitions; the textures left
// keep their mark.
void ReleaseEffectFile(GameMain& scene, CGame& game, const char* name) {
  // The unmarking and the marking below enclose the releases and run even when no slot holds the
  // name, so the two stay paired. An early return between them would leave the remaining textures
  // unmarked.
  EfxUnmarkTextures(&game.efx, 1);
  for (auto& slot : scene.scriptEffectNames) {
    // Free slots are passed over before the names are compared, so an empty name cannot match one
    // of them.
    if (slot[0] == '\0' || std::strcmp(slot, name) != 0) continue;
    EfxReleaseFile(&game.efx, name);
    slot[0] = '\0';
  }
  EfxMarkTextures(&game.efx, 1);
}

// Loading and releasing share this body and differ in Act. Both the scene and the game object are
// needed, as the slots live in the first and the effect library in the second.
template <void (*Act)(GameMain&, CGame&, const char*)>
const uint8_t* EffectFileHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (scene != nullptr && game != nullptr) {
    char name[kEffectSetNameBytes];
    EffectFileName(args[0].text, name);
    Act(*scene, *game, name);
  }
  return CommandFinished(next, advance, context);
}

// Argument 0 chooses the reach: -1 resets all effects, -2 stops those owned by the character named
// in argument 1, and any other number stops the effects of that id. The flag in argument 2 has no
// part in the -1 case.
const uint8_t* StopEffectHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase* owner) {
  CGame* game = GetGame();
  if (game == nullptr) return CommandFinished(next, advance, context);
  const int32_t id = ArgI(args, 0);
  const int32_t flag = ArgI(args, 2);
  if (id == -1) {
    EfxResetAll(&game->efx);
  } else if (id == -2) {
    // A name that finds no character stops nothing. The owner is passed along to help resolve the
    // name.
    if (CCharMgr* c = FindScriptChar(args[1].text, owner)) EfxStopByOwner(&game->efx, c, flag, 0);
  } else {
    EfxStopById(&game->efx, id, flag, 0);
  }
  return CommandFinished(next, advance, context);
}

// Reads three arguments in a row and sets the fourth component to 0. With first = 4 it takes
// arguments 4, 5 and 6.
void ReadVector(const ScriptArg* args, int32_t first, float (&v)[4]) {
  for (int32_t c = 0; c < 3; ++c) v[c] = ArgF(args, first + c);
  v[3] = 0.0f;
}

const uint8_t* Set3DParticleHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  const int32_t type = ArgI(args, 0);
  ParticleParams p{};
  static constexpr float kTypes[3][3] = {{0.3f, 0.02f, 75.0f}, {2.0f, 0.1f, 1.0f}, {1.0f, 0.1f, 1.0f}};
  // Types 1 to 3 pick row type - 1, so type 2 gets interval 2.0, size 0.1 and stretch 1.0. For
  // other types the three values stay 0, and the create call is still made.
  if (type >= 1 && type <= 3) {
    p.interval = kTypes[type - 1][0];
    p.size = kTypes[type - 1][1];
    p.stretch = kTypes[type - 1][2];
  }
  ReadVector(args, 1, p.meanVelocity);
  ReadVector(args, 4, p.velocitySpread);
  ReadVector(args, 7, p.acceleration);
  ReadVector(args, 10, p.turbulence);
  p.rotationSpread = ArgF(args, 13);
  p.spin = ArgF(args, 14);
  Particle3DCreate(type, &p);
  return CommandFinished(next, advance, context);
}

// Reads the present parameters first so that the velocities, acceleration and turbulence survive,
// then replaces the other five. The two angles come from the script in degrees, the unit the set
// call takes, so they need no conversion. The target set is fetched because the call fills both.
const uint8_t* Change3DParticleParamHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                            StatementContext* context, ScriptArg* args, CArrangeBase*) {
  ParticleParams current{}, target{};
  Particle3DGetParam(&current, &target);
  current.interval = ArgF(args, 1);
  current.size = ArgF(args, 2);
  current.stretch = ArgF(args, 3);
  current.rotationSpread = ArgF(args, 4);
  current.spin = ArgF(args, 5);
  Particle3DSetParam(ArgI(args, 0), &current);
  return CommandFinished(next, advance, context);
}

// The counterpart of Change3DParticleParamHandler: it replaces the four vectors and keeps
// interval, size, stretch and the angles.
const uint8_t* Change3DParticleVecHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                          StatementContext* context, ScriptArg* args, CArrangeBase*) {
  ParticleParams current{}, target{};
  Particle3DGetParam(&current, &target);
  ReadVector(args, 1, current.meanVelocity);
  ReadVector(args, 4, current.velocitySpread);
  ReadVector(args, 7, current.acceleration);
  ReadVector(args, 10, current.turbulence);
  // The set keeps its angles in radians and takes them in degrees.
  current.rotationSpread /= kDegrees;
  // A stored spin of 1.5708 goes back as 90. Without the division each change of the vectors would
  // shrink the kept angles about 57 times.
  current.spin /= kDegrees;
  Particle3DSetParam(ArgI(args, 0), &current);
  return CommandFinished(next, advance, context);
}

const uint8_t* Stop3DParticleHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  Particle3DStop(ArgI(args, 0));
  return CommandFinished(next, advance, context);
}

}  // namespace

const uint8_t* CmdSetOverlay(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                             ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    scene->screenOverlay.SetOverlay(static_cast<uint32_t>(ArgI(args, 0)), ArgI(args, 1), ArgI(args, 2), ArgF(args, 3),
                                    ArgF(args, 4), ArgI(args, 5), static_cast<uint32_t>(ArgI(args, 6)),
                                    static_cast<uint32_t>(ArgI(args, 7)));
  return CommandFinished(next, advance, context);
}

const uint8_t* CmdStopOverlay(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) scene->screenOverlay.StopOverlay(ArgI(args, 0));
  return CommandFinished(next, advance, context);
}

namespace {

const uint8_t* StartZappingHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) StartZapping(&scene->zapping, ArgI(args, 0), ArgF(args, 1));
  return CommandFinished(next, advance, context);
}

const uint8_t* StopZappingHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) StopZapping(&scene->zapping, ArgI(args, 0));
  return CommandFinished(next, advance, context);
}

const uint8_t* MovieHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase*) {
  CGame* game = GetGame();
  if (game != nullptr && game->global != nullptr) {
    // Two script switches packed into bits: argument 1 sets bit 0 and argument 2 bit 1, so both on
    // give 3. Any nonzero value counts as on.
    const uint32_t options = (ArgI(args, 1) != 0 ? 1u : 0u) | (ArgI(args, 2) != 0 ? 2u : 0u);
    game->global->PlayMovie(args[0].text, 0, options);
  }
  return CommandFinished(next, advance, context);
}

// Closes the slot's earlier movie before opening the new one, so a failure below leaves the slot
// without a player. Mmv3Player memory is owned here until it is stored in the movie.
void OpenMovie(CGame& game, SceneMoviePlayer& movie, int32_t slot, const char* path) {
  CloseSceneMovie(game, movie);
  auto* player = static_cast<Mmv3Player*>(MemAllocBack(sizeof(Mmv3Player), "Mmv3Player"));
  if (player == nullptr) return;
  // The memory comes straight from the allocator and no constructor has run, so Init must come
  // before any other call on the player.
  player->Init();
  // A result of 0 means the file did not open. The player has not been handed to the movie yet, so
  // it must be freed here.
  if (player->Open(path, game.kernel, 1) == 0) {
    MemFree(player);
    return;
  }
  // From here on the movie owns the player. Without a texture manager it keeps the player but gets
  // no new texture.
  movie.player = player;
  if (game.texMgr == nullptr) return;
  char name[16];
  // The slot number gives each movie its own texture name, "___mmv0" or "___mmv1". The buffer has
  // ample room for these one-digit slots.
  StrFormat(name, "___mmv%d", slot);
  // Each side is rounded by itself, so a 320 by 240 movie gets a 512 by 256 texture.
  movie.texture = game.texMgr->Create(name, MovieTextureSide(player->GetWidth()),
                                      MovieTextureSide(player->GetHeight()), nullptr, nullptr, 3, 0);
  // The copy clips the picture to the texture.
  if (movie.texture >= 0) Mmv3CopyToTexture(player, movie.texture);
}

const uint8_t* PlayMMVHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return CommandFinished(next, advance, context);
  auto mode = static_cast<int8_t>(ArgI(args, 2));
  uint8_t late = 0;
  // Modes from 3 up are the same layouts with the order flag set: 4 becomes layout 1 with order 1,
  // while 2 stays layout 2 with order 0.
  if (mode >= 3) {
    late = 1;
    mode = static_cast<int8_t>(mode - 3);
  }
  // Done before any file is opened, so the layout and order also reach a player whose slot gets no
  // new movie.
  for (SceneMoviePlayer& movie : scene->moviePlayers) {
    movie.layout = static_cast<uint8_t>(mode);
    movie.order = late;
  }
  for (int32_t slot = 0; slot < 2; ++slot) {
    const char* path = GetPathRing().MakeDataPath(args[slot].text);
    // Skips a slot with no name, with a name that gives no path, or whose file has size 0. The
    // other slot is still tried. A skipped slot keeps the movie it had, because the old one is
    // closed inside OpenMovie.
    if (args[slot].text[0] == '\0' || path[0] == '\0' || GetFileSize(path) == 0) continue;
    OpenMovie(*game, scene->moviePlayers[slot], slot, path);
  }
  return CommandFinished(next, advance, context);
}

}  // namespace

// Each template argument makes a separate function, so the fades, the HDR channels and the effect
// files each get their own entry from a shared body. The numbers 0 to 2 given to ChangeHdrHandler
// must agree with HdrValue.
void InstallScreenCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &FadeHandler<&SceneFadeOut>, {kEvFadeOut});
  InstallHandler(table, &FadeHandler<&SceneFadeIn>, {kEvFadeIn});
  InstallHandler(table, &CrossFadeHandler, {kEvCrossFade});
  InstallHandler(table, &SetFadeColorHandler, {kEvSetFadeColor});
  InstallHandler(table, &BlurHandler, {kEvBlur});
  InstallHandler(table, &CmdSetFog, {kEvSetFog});
  InstallHandler(table, &ChangeHdrHandler<0>, {kEvChangeHDRBaseLum});
  InstallHandler(table, &ChangeHdrHandler<1>, {kEvChangeHDRSoftFocus});
  InstallHandler(table, &ChangeHdrHandler<2>, {kEvChangeHDRDoF});
  InstallHandler(table, &ResetHdrHandler, {kEvResetHDRParam});
  InstallHandler(table, &EffectHandler, {kEvEffect});
  InstallHandler(table, &Effect2Handler, {kEvEffect2});
  InstallHandler(table, &EffectFileHandler<&LoadEffectFile>, {kEvLoadEffect});
  InstallHandler(table, &EffectFileHandler<&ReleaseEffectFile>, {kEvReleaseEffect});
  InstallHandler(table, &StopEffectHandler, {kEvStopEffect});
  InstallHandler(table, &Set3DParticleHandler, {kEvSet3DParticle});
  InstallHandler(table, &Change3DParticleParamHandler, {kEvChange3DParticleParam});
  InstallHandler(table, &Change3DParticleVecHandler, {kEvChange3DParticleVec});
  InstallHandler(table, &Stop3DParticleHandler, {kEvStop3DParticle});
  InstallHandler(table, &CmdSetOverlay, {kEvSetOverlay});
  InstallHandler(table, &CmdStopOverlay, {kEvStopOverlay});
  InstallHandler(table, &StartZappingHandler, {kEvStartZapping});
  InstallHandler(table, &StopZappingHandler, {kEvStopZapping});
  InstallHandler(table, &MovieHandler, {kEvMovie});
  InstallHandler(table, &PlayMMVHandler, {kEvPlayMMV});
}
