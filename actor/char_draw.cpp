// Character drawing: the model in colours worked out from its tint, the
// light of the map, ailments, stun and fading, with a party character's
// afterimages; the blob shadow on the ground under it; and a glowing
// volume round each of its lights.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/shader.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_draw.h"
#include "model/model_node.h"
#include "render/model_view.h"
#include "render/vertex2d.h"

namespace {

Vec4 Mul(const Vec4& a, const Vec4& b) { return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// One row of the ailment tint: the draw colour's factors (a negative one
// leaves the channel) and the second colour's factors (likewise).
struct AilmentTint {
  int32_t timer;
  float d[3];
  float e[3];
};
constexpr float kKeep = -1.0f;
// In order of precedence: only the first running timer tints.
constexpr AilmentTint kAilmentTints[] = {
    {3, {kKeep, 0.5f, 0.5f}, {0.05f, 0.0f, 0.0f}},           // flame
    {4, {0.6f, 0.6f, kKeep}, {0.04f, 0.04f, 0.08f}},         // freeze
    {6, {0.4f, 0.8f, 0.4f}, {0.0f, 0.05f, 0.0f}},            // curse
    {5, {0.4f, 0.4f, 0.8f}, {0.0f, 0.0f, 0.05f}},            // misfortune
    {1, {kKeep, kKeep, 0.5f}, {0.05f, 0.05f, 0.0125f}},      // paralysis
    {2, {0.6f, 0.5f, 0.1f}, {0.05f, 0.05f, 0.0f}},           // heavy
    {0, {kKeep, 0.5f, kKeep}, {0.05f, 0.0f, 0.05f}},         // poison
    {11, {kKeep, kKeep, kKeep}, {0.0f, 0.0f, 0.0f}},
    {9, {kKeep, kKeep, kKeep}, {0.0f, 0.05f, 0.0f}},
    {10, {kKeep, kKeep, kKeep}, {0.0f, 0.0f, 0.05f}},
    {7, {kKeep, kKeep, kKeep}, {0.05f, 0.05f, 0.0f}},
    {8, {kKeep, kKeep, kKeep}, {0.05f, 0.0f, 0.0f}},
};

// The light volume's two passes: first where its back faces lie behind the
// scene, then its front faces over everything; -1 ends a pass's list.
struct PassState {
  int32_t state, a, b;
};
constexpr PassState kLightPassStates[2][10] = {
    {{9, 1, 0}, {7, 1, 0}, {6, 1, 0}, {8, 2, 0}, {18, 1, 1}, {17, 16, 16}, {16, 14, 1}, {15, 16, 16}, {13, 4, 4},
     {19, 1, 0}},
    {{9, 0, 0}, {7, 0, 0}, {8, 0, 0}, {18, 1, 1}, {17, 17, 17}, {16, 16, 16}, {13, 3, 3}, {19, 0, 0}, {-1, 0, 0}},
};

void ApplyTint(float* channel, float factor) {
  if (factor != kKeep) *channel = factor == 0.0f ? 0.0f : *channel * factor;
}

// The rule shared by the model and the light volumes; the alternate view
// also hides characters marked out of its view from the model pass.
bool IsHidden(const CCharMgr& c, bool modelPass) {
  const CGame* game = GetGame();
  const GameMain* scene = GetGameMain();
  const uint32_t gameBits = game != nullptr ? game->EventStateBits : 0;
  if (c.motion.inactive != 0) {
    const bool shown = (gameBits & kStateEvent) != 0 || (c.motion.stateBits & 0x400u) != 0 ||
                       (c.kind == 1 && (gameBits & kStateSceneFraming) != 0);
    if (!shown) return true;
  }
  if (modelPass && scene != nullptr && scene->altView != 0 && c.motion.outOfView != 0) return true;
  return c.motion.drawn == 0 || (c.motion.stateBits & 0x4u) != 0;
}

}  // namespace

int CCharMgr::Draw(void* /*renderContext*/, CTexMgr* /*texMgr*/, int32_t /*flags*/) {
  GameMain* scene = GetGameMain();
  const CGame* game = GetGame();
  if (scene == nullptr || IsHidden(*this, true)) return 1;

  Vec4 d = Mul(motion.tintColor, motion.tintPulse.current);
  if ((kind & 0xF0007u) != 0) {
    d = Mul(d, Mul(scene->charAmbient, scene->fieldTint));
  } else {
    const uint32_t c = scene->mapAmbient;  // bytes blue, green, red, alpha
    d.x *= static_cast<float>((c >> 16) & 0xFFu) / 255.0f;
    d.y *= static_cast<float>((c >> 8) & 0xFFu) / 255.0f;
    d.z *= static_cast<float>(c & 0xFFu) / 255.0f;
    d.w *= static_cast<float>(c >> 24) / 255.0f;
  }
  Vec4 e = motion.tintOffset;
  for (const ColorFade* pulse : {&motion.colourPulse, &motion.colourPulse2, &motion.specularPulse}) {
    e.x += pulse->current.x;
    e.y += pulse->current.y;
    e.z += pulse->current.z;
    e.w += pulse->current.w;
  }
  for (const AilmentTint& row : kAilmentTints) {
    if (!(motion.ailments.timers[row.timer] > 0.0f)) continue;
    ApplyTint(&d.x, row.d[0]);
    ApplyTint(&d.y, row.d[1]);
    ApplyTint(&d.z, row.d[2]);
    ApplyTint(&e.x, row.e[0]);
    ApplyTint(&e.y, row.e[1]);
    ApplyTint(&e.z, row.e[2]);
    break;
  }
  // The leader blinks in spans of eight whole ticks after a switch.
  const float flash = scene->leaderBlink;
  if (game != nullptr && game->ControlledCharacter == this && flash > 0.0f && (static_cast<int32_t>(flash) & 15) >= 8) {
    e.x += 0.3f;
    e.y += 0.3f;
    e.z += 0.3f;
  }
  e.x = std::min(e.x, 1.0f);
  e.y = std::min(e.y, 1.0f);
  e.z = std::min(e.z, 1.0f);
  if (motion.stunTimers[0] > 0.0f && GetAnimation(-1) == cachedAnims[kAnimSwoon]) {
    d.x *= 0.8f;
    d.y *= 0.8f;
    d.z *= 0.4f;
    e.x = std::min(e.x + 0.15f, 1.0f);
    e.y = std::min(e.y + 0.15f, 1.0f);
  }
  float a = d.w;
  if (motion.deathTimer > 0.0f && motion.corpseHold == 0.0f) a *= motion.deathFade;
  d.w = a * motion.activityLevel * 0.1f * motion.easedValue;
  motion.drawColour = d;

  Mat44* view = scene->GetCurCameraView();
  Mat44* camera = scene->GetCurCamera();
  if (kind == 1 && scene->altView == 0) {
    if (CPlayer* player = AsPlayer(this)) {
      // Newest first: the one written last lies just before the next index.
      int32_t i = static_cast<int32_t>(player->nextAfterimage) - 1;
      for (int32_t n = 0; n < 3; ++n, --i) {
        if (i < 0) i = 2;
        const float life = player->afterimageLife[i];
        const float initial = player->afterimageInitialLife[i];
        if (!(life > 0.0f) || initial == 0.0f) continue;
        const Vec4 colour{0.5f, 0.5f, 1.0f, life / initial};
        DrawModelSubs(&player->afterimages[i], view, camera, nullptr, 0xFFFFFFFFu, &colour, nullptr, -1, -1, nullptr);
      }
    }
  }
  if (d.w >= 0.01f && motion.model != nullptr) {
    const uint32_t mask = scene->altView != 0 ? 0x40000000u : 0xFFFFFFFFu;
    DrawModel(motion.model, &motion.worldCopy, view, camera, nullptr, mask, &d, &e, -1, -1, nullptr);
  }
  return 1;
}

void CCharMgr::DrawShadow(const Mat44* a, const Mat44* b, const Mat44* c, float opacity) {
  if (motion.inactive != 0 || motion.drawn == 0) return;
  const float alpha = motion.drawColour.w * opacity;
  if (alpha <= 0.0f || (motion.actFlagsAll & 0x400000u) != 0 || (motion.stateBits & 0x24u) != 0) return;
  CGame* game = GetGame();
  if (game == nullptr || game->kernel == nullptr || game->texMgr == nullptr) return;

  const Vec4& ground = motion.lastGroundPoint;
  const float h = std::max(0.0f, motion.position.z - ground.z);
  const float t = std::max(0.0f, 6.0f - h);  // 6 on the ground, 0 from six units up
  const auto alphaByte =
      static_cast<uint8_t>(static_cast<int32_t>((t * 0.55f / 6.0f + 0.05f) * 255.0f * alpha) & 0xFF);
  float s = ((1.0f - (t / 6.0f) * 0.5f) + 0.5f) * motion.shadowSize;
  if (kind == 1) s *= PartyDrawScale();

  auto* v = static_cast<PolygonVertex*>(game->kernel->AllocCuePayload(4 * sizeof(PolygonVertex), 16));
  if (v == nullptr) return;  // the frame's payload is spent
  // The blob is the lower-left quarter cell of the system sheet.
  const float gx = ground.x, gy = ground.y, gz = ground.z;
  SetSpriteVertexF(&v[0], gx - s, gy - s, gz, 255, 255, 255, alphaByte, 0.001953125f, 0.751953125f);
  SetSpriteVertexF(&v[1], gx - s, gy + s, gz, 255, 255, 255, alphaByte, 0.001953125f, 0.998046875f);
  SetSpriteVertexF(&v[2], gx + s, gy - s, gz, 255, 255, 255, alphaByte, 0.248046875f, 0.751953125f);
  SetSpriteVertexF(&v[3], gx + s, gy + s, gz, 255, 255, 255, alphaByte, 0.248046875f, 0.998046875f);
  game->texMgr->DrawPolygon3D(game->gameTextures[kGameTexSystem01], a, b, c, v, 4, 1, nullptr, nullptr, nullptr, 1);
}

int CCharMgr::DrawExtra(void* /*renderContext*/, CTexMgr* texMgr, const Vec4* pixelVector, const uint32_t* vertexPair,
                        int32_t /*spare*/) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (scene == nullptr || game == nullptr || game->kernel == nullptr || IsHidden(*this, false)) return 1;
  const Mat44* view = scene->GetCurCameraView();
  const Mat44* camera = scene->GetCurCamera();
  const Mat44* viewProj = scene->GetCurCameraViewProj();
  if (motion.drawColour.w < 0.01f || motion.lights == nullptr || motion.lightCount <= 0) return 1;
  if (texMgr == nullptr) texMgr = game->texMgr;
  GraphicSystem& gs = *game->kernel;
  const Vec4 pixel = pixelVector != nullptr ? *pixelVector : Vec4{};
  uint32_t pair[2] = {0, 0};
  if (vertexPair != nullptr) std::memcpy(pair, vertexPair, sizeof pair);

  for (int32_t i = 0; i < motion.lightCount; ++i) {
    const LightSetCalc& light = motion.lights[i];
    if (motion.drawColour.w * light.brightness < 0.0001f) continue;
    if (light.dayIndependent == 0 && scene->lightSuppression != 0) continue;
    // A light whose node the model lacks has no place to shine from.
    if (light.node == nullptr) continue;
    gs.SetShaderSet(game->lightVolumeShader);
    const int32_t vs = GetVertexStageId(game->lightVolumeShader);
    const int32_t ps = GetPixelStageId(game->lightVolumeShader);
    for (int32_t pass = 0; pass < 2; ++pass) {
      for (const PassState& st : kLightPassStates[pass]) {
        if (st.state < 0) break;
        gs.SetRenderState(st.state, st.a, st.b);
      }
      Vec4 p;
      light.node->m_world.GetTranslation(p);
      p.w = 1.0f;
      Vec4 pv;
      Vec3Transform(pv, p, *view);
      Mat44 m;
      MatScaling(m, light.radius, light.radius, light.radius);
      m.Translate(p.x, p.y, p.z);
      Mat44 wvp;
      m.Mul(wvp, *viewProj);

      // Vertex stage: the volume's matrix, its colour and the pass's pair.
      const Vec4 colour{light.colourVector.x * light.brightness, light.colourVector.y * light.brightness,
                        light.colourVector.z * light.brightness, light.colourVector.w * light.brightness};
      float vsConstants[22];
      std::memcpy(vsConstants, wvp.m, 64);
      std::memcpy(vsConstants + 16, &colour, 16);
      std::memcpy(vsConstants + 20, pair, 8);
      gs.SetConstantData(vs, 0, vsConstants, sizeof vsConstants);
      // Pixel stage: the light in view space, the pass's vector and the
      // attenuation.
      float psConstants[9];
      std::memcpy(psConstants, &pv, 16);
      std::memcpy(psConstants + 4, &pixel, 16);
      psConstants[8] = light.attenuation;
      gs.SetConstantData(ps, 0, psConstants, sizeof psConstants);

      gs.SetRenderState(0, 1, 0);  // source alpha plus destination
      texMgr->DrawPolygon3D(game->lightVolumeTexture, &m, view, camera, game->sphere.vertices, game->sphere.count, 1,
                            &colour, nullptr, nullptr, 0);
    }
    gs.SetRenderState(0, 0, 0);
    gs.SetShaderSet(nullptr);
  }
  return 1;
}
