// Light commands: named point lights on a node of a character's model or
// of the map model, their day-phase states and their pulsing radius and
// colour.
#include <cstring>

#include "actor/char_mgr.h"
#include "core/math/point_light.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"

namespace {

// A cosine wave between low and high, starting at the phase.
LightPulse PulseBetween(float centre, float width, float phase) {
  const float low = centre - width / 2.0f;
  const float high = centre + width / 2.0f;
  return LightPulse{1, low, high - low, phase, 1.0f};
}

// The owner's model, or the map's when no character has the name.
const uint8_t* CreateLightHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                  ScriptArg* args, CArrangeBase* owner) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandFinished(next, advance, context);
  CCharMgr* c = FindScriptChar(args[0].text, owner);
  ModelNode* model = c != nullptr ? c->motion.model : scene->mapRecord.models[0];
  if (model == nullptr) return CommandFinished(next, advance, context);
  ModelNode* node = FindModelNode(model, args[2].text, 0);
  if (node == nullptr) return CommandFinished(next, advance, context);
  PointLightTable& lights = scene->pointLights;
  const int32_t index = lights.Add(args[1].text);
  if (index >= 0) {
    lights.SetNode(index, &node->m_world);
    lights.SetRadius(index, GetArgFloat(args[3].value));
  }
  return CommandFinished(next, advance, context);
}

// The first light of the name, or -1.
int32_t FindLight(GameMain* scene, const char* name) {
  return scene != nullptr ? scene->pointLights.Find(name) : -1;
}

const uint8_t* SetLightStateHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t index = FindLight(scene, args[0].text);
  if (index >= 0) {
    const char* letters = args[1].text;
    auto has = [letters](char letter) -> uint32_t { return std::strchr(letters, letter) != nullptr ? 1 : 0; };
    scene->pointLights.SetState(index, has('M'), has('D'), has('E'), has('N'));
  }
  return CommandFinished(next, advance, context);
}

// p3 and p6 are read but not used.
const uint8_t* SetLightRadiusHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                     StatementContext* context, ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t index = FindLight(scene, args[0].text);
  if (index >= 0) {
    auto p = [args](int32_t k) { return GetArgFloat(args[k].value); };
    scene->pointLights.SetPulseB(index, PulseBetween(p(1), p(2), p(7)));
    scene->pointLights.SetPulseA(index, PulseBetween(p(4), p(5), p(7)));
  }
  return CommandFinished(next, advance, context);
}

// q3 is read but not used; the colour's top byte is ignored.
const uint8_t* SetLightColorHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t index = FindLight(scene, args[0].text);
  if (index >= 0) {
    const uint32_t rgb = static_cast<uint32_t>(GetArgInt(args[1].value));
    const Vec4 colour{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
    auto q = [args](int32_t k) { return GetArgFloat(args[k].value); };
    scene->pointLights.SetColorPulse(index, PulseBetween(q(2), q(3), q(5)));
    scene->pointLights.SetColor(index, colour);
  }
  return CommandFinished(next, advance, context);
}

}  // namespace

void InstallLightCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &CreateLightHandler, {kEvCreateLight});
  InstallHandler(table, &SetLightStateHandler, {kEvSetLightState});
  InstallHandler(table, &SetLightRadiusHandler, {kEvSetLightRadius});
  InstallHandler(table, &SetLightColorHandler, {kEvSetLightColor});
}
