// The presentation commands of the action scripts: colour and specular
// pulses, the screen fade, the camera's zoom and earthquake, slow motion,
// a monster's shadow, the face texture, hidden nodes and node clips,
// inverse kinematics and the character's lights. Hidden nodes go back at
// the next change of layer 0; node clips stay until "ResetNodeAnime".
#include <cstdio>
#include <cstring>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/prompts.h"
#include "chardef/action_installers.h"
#include "chardef/object_set.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"

namespace {

float F(const ActionContext* x, int32_t i) { return ActionArgFloat(x, i); }
int32_t I(const ActionContext* x, int32_t i) { return ActionArgInt(x, i); }

// Gives null when the character has no model or the name matches nothing, so callers test the
// result before using it. The skip count selects among nodes that share a name, which is how IKOn
// reaches the later ones.
ModelNode* Node(CCharMgr* c, const char* name, int32_t skip = 0) {
  return c->motion.model != nullptr ? FindModelNode(c->motion.model, name, skip) : nullptr;
}

// The node's frame as the clip commands pass it.
int32_t NodeFrame(const ModelNode* node) { return ActionNodeInt(node->m_time); }

// There is no layer argument: argument 0 is already the first of nine floats, so the pulse starts
// whichever layer runs the statement. The same holds for Color and its eleven floats.
int32_t Specular(CCharMgr* c, ActionContext* x) {
  SetColorFade(&c->motion.specularPulse, F(x, 0), F(x, 1), F(x, 2), F(x, 3), F(x, 4), F(x, 5), F(x, 6), F(x, 7),
               F(x, 8));
  return kActionGoOn;
}

int32_t Color(CCharMgr* c, ActionContext* x) {
  SetColorFadeEx(&c->motion.tintPulse, F(x, 0), F(x, 1), F(x, 2), F(x, 3), F(x, 4), F(x, 5), F(x, 6), F(x, 7),
                 F(x, 8), F(x, 9), F(x, 10));
  return kActionGoOn;
}

int32_t Blur(CCharMgr*, ActionContext* x) {
  GameMain* scene = GetGameMain();
  if (scene != nullptr && ActsOnLayer(I(x, 0), x))
    scene->SetScreenFade(static_cast<uint32_t>(I(x, 1)), F(x, 2), I(x, 3));
  return kActionGoOn;
}

int32_t ZoomFOV(CCharMgr* c, ActionContext* x) {
  GameMain* scene = GetGameMain();
  // The call does not follow the script's order: the integer in argument 2 goes ahead of the float
  // in argument 1.
  if (scene != nullptr && ActsOnLayer(I(x, 0), x)) scene->camera.ZoomFOV(c, I(x, 2), F(x, 1), F(x, 3));
  return kActionGoOn;
}

int32_t EarthQuake(CCharMgr*, ActionContext* x) {
  if (GameMain* scene = GetGameMain()) scene->camera.SetQuake(F(x, 0), F(x, 1), I(x, 2));
  return kActionGoOn;
}

int32_t Slow(CCharMgr*, ActionContext* x) {
  if (ActsOnLayer(I(x, 0), x)) RequestTimeScale(F(x, 1), I(x, 2));
  return kActionGoOn;
}

int32_t ShadowPush(CCharMgr* c, ActionContext*) {
  if (c->IsMonster() == 0) return kActionGoOn;
  // The size has to be saved before it is zeroed, as ShadowPop has no other source for it. One
  // field holds it, so a push and its pop work as a pair.
  c->savedShadowSize = c->motion.shadowSize;
  c->motion.shadowSize = 0.0f;
  return kActionGoOn;
}

int32_t ShadowPop(CCharMgr* c, ActionContext*) {
  // A saved size of zero means that nothing is held, so a pop without a push leaves the shadow as
  // it is.
  if (c->IsMonster() == 0 || !(c->savedShadowSize > 0.0f)) return kActionGoOn;
  c->motion.shadowSize = c->savedShadowSize;
  c->savedShadowSize = 0.0f;
  return kActionGoOn;
}

int32_t Face(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  // Without an object set table the texture is -1, and that value is still passed on to the calls
  // below.
  const int32_t texture =
      c->objectSetTable != nullptr ? c->objectSetTable->GetFaceTexture(c->motion.objectSetIndex, I(x, 3)) : -1;
  const char* nodeName = x->args[1].text;
  const char* material = x->args[2].text;
  const int32_t mode = I(x, 4);
  // Modes 2 and 3 change the material on the one named node and do nothing if it is not found;
  // other modes go through SetFace, which gets the node's name instead.
  if (mode == 2 || mode == 3) {
    if (ModelNode* node = Node(c, nodeName)) ReplaceMaterialTexture(node, material, texture, mode);
  } else {
    c->SetFace(texture, nodeName, material, 0);
  }
  return kActionGoOn;
}

int32_t NodeHide(CCharMgr* c, ActionContext* x) {
  if (x->layer != 0) return kActionGoOn;
  ModelNode* node = Node(c, x->args[0].text);
  if (node == nullptr) return kActionGoOn;
  const int32_t hide = I(x, 1);
  CCharMgr::NodeVisibility* empty = nullptr;
  CCharMgr::NodeVisibility* held = nullptr;
  // The search runs on past free entries, because one for this node may still follow; taking a
  // free one too early would record the node twice.
  for (CCharMgr::NodeVisibility& e : c->nodeVisibility) {
    if (e.node == node) {
      held = &e;
      break;
    }
    if (e.node == nullptr) empty = &e;
  }
  // An entry keeps the visibility from before the first change. A visible node hidden with 1 is
  // stored with restore 0; a later 0 equals that, so the entry is freed, while another 1 leaves it
  // alone.
  if (held != nullptr) {
    // Back to the state the entry remembers: nothing left to undo.
    if (held->restore == hide) *held = CCharMgr::NodeVisibility{};
  } else if (empty != nullptr) {
    *empty = {node, (node->m_attr & kAttrHidden) != 0 ? 1 : 0};
  }
  // The flag changes only after the entry has read its old state. When no entry is free the node
  // still changes, but nothing records what it was.
  if (hide != 0)
    SetModelAttrFlags(node, kAttrHidden);
  else
    ClearModelAttrFlags(node, kAttrHidden);
  return kActionGoOn;
}

int32_t NodeAnime(CCharMgr* c, ActionContext* x) {
  if (x->layer != 0) return kActionGoOn;
  ModelNode* node = Node(c, x->args[0].text);
  if (node == nullptr) return kActionGoOn;
  const char* clip = x->args[1].text;
  const int32_t mode = I(x, 2);
  CCharMgr::NodeAnimeEntry* empty = nullptr;
  CCharMgr::NodeAnimeEntry* held = nullptr;
  for (CCharMgr::NodeAnimeEntry& e : c->nodeAnimes) {
    if (e.node == node && held == nullptr) held = &e;
    if (e.node == nullptr && empty == nullptr) empty = &e;
  }
  // An entry keeps the clip that played before the first NodeAnime on this node. Later clips do
  // not overwrite it, so ResetNodeAnime goes back to that first one.
  if (held != nullptr) {
    // Playing its first clip again from the start: nothing to give back.
    if ((mode == 0 || mode == -1) && std::strcmp(held->clip, clip) == 0) *held = CCharMgr::NodeAnimeEntry{};
  } else if (empty != nullptr) {
    const char* before = "";
    // Must be asked before PlayModelMotion below puts the new clip in its place. The empty default
    // stands if the call sets no name.
    GetPlayingClipName(node, &before);
    empty->node = node;
    std::snprintf(empty->clip, sizeof empty->clip, "%.*s", static_cast<int>(sizeof empty->clip - 1), before);
  }
  PlayModelMotion(node, clip, NodeFrame(node), mode);
  return kActionGoOn;
}

int32_t ResetNodeAnime(CCharMgr* c, ActionContext* x) {
  if (x->layer != 0) return kActionGoOn;
  ModelNode* node = Node(c, x->args[0].text);
  if (node == nullptr) return kActionGoOn;
  for (CCharMgr::NodeAnimeEntry& e : c->nodeAnimes) {
    if (e.node != node) continue;
    // The clip name is read straight from the entry, so the entry can be cleared only after this
    // call. A node without an entry keeps its present clip.
    PlayModelMotion(node, e.clip, NodeFrame(node), 0);
    e = CCharMgr::NodeAnimeEntry{};
  }
  return kActionGoOn;
}

int32_t IKOn(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(I(x, 0), x)) return kActionGoOn;
  const bool on = I(x, 2) != 0;
  // Applies to each node of the name, counting up until the lookup finds no more. The state flag
  // means "off", so switching on clears it.
  for (int32_t n = 0;; ++n) {
    ModelNode* node = Node(c, x->args[1].text, n);
    if (node == nullptr) break;
    if (on)
      ClearModelStateFlags(node, kStateIkOff);
    else
      SetModelStateFlags(node, kStateIkOff);
  }
  return kActionGoOn;
}

int32_t LightSetState(CCharMgr* c, ActionContext* x) {
  if (LightSetCalc* l = c->FindLight(I(x, 0))) SetCharLightState(l, I(x, 1), I(x, 2));
  return kActionGoOn;
}

int32_t LightSetColor(CCharMgr* c, ActionContext* x) {
  if (LightSetCalc* l = c->FindLight(I(x, 0))) SetCharLightColor(l, I(x, 1), I(x, 2), I(x, 3));
  return kActionGoOn;
}

// Radius, attenuation and brightness: a base, an amplitude and a rate.
template <void (*Set)(LightSetCalc*, float, float, float)>
int32_t LightSetWobble(CCharMgr* c, ActionContext* x) {
  // The setter is a template argument because the command table holds plain function pointers;
  // each instance is thus a handler of its own. A light that is not found is passed over and the
  // script goes on.
  if (LightSetCalc* l = c->FindLight(I(x, 0))) Set(l, F(x, 1), F(x, 2), F(x, 3));
  return kActionGoOn;
}

}  // namespace

void InstallPresentationCommands(ActionCommandHandler* table) {
  const ActionEntry entries[] = {
      {0xC022, &Specular},         {0xC06C, &Color},          {0xC034, &Blur},
      {0xC033, &ZoomFOV},          {0xC02E, &EarthQuake},     {0xC031, &Slow},
      {0xC01E, &ShadowPush},       {0xC01F, &ShadowPop},      {0xC02B, &Face},
      {0xC053, &NodeHide},         {0xC054, &NodeAnime},      {0xC06A, &ResetNodeAnime},
      {0xC06B, &IKOn},             {0xC06E, &LightSetState},  {0xC06F, &LightSetWobble<&SetCharLightRadius>},
      {0xC070, &LightSetColor},    {0xC071, &LightSetWobble<&SetCharLightAttenuation>},
      {0xC072, &LightSetWobble<&SetCharLightBrightness>},
  };
  InstallEntries(table, entries);
}
