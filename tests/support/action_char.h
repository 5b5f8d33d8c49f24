// Characters running a kind's action scripts: a TestKind whose animations
// carry scripts the test writes with ActionScriptWriter, characters bound to
// it (layer 0 with its node; layer 1 with one when asked), the display rate
// the test sets (30 frames per second unless told), and logical actions
// pressed by name for the next tick. Handlers the test puts into the command
// table are taken out again at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "model/model_node.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/object_set_builder.h"

class ActionCharTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    saved_.assign(std::begin(ActionCommandTable), std::end(ActionCommandTable));
    kind = std::make_unique<TestKind>(game, "chr", "hero");
    for (ModelNode* n : {&node0, &node1}) {
      std::memset(static_cast<void*>(n), 0, sizeof(ModelNode));
      InitModelNode(n);
    }
    CreateInput();
    ResetKeyConfig();
    FrameRate(30);
  }
  void TearDown() override {
    DestroyInput();
    std::copy(saved_.begin(), saved_.end(), std::begin(ActionCommandTable));
    kind.reset();
    FrameRate(30);
    ActorTest::TearDown();
  }

  // The display rate: the tick step and each frame's measured time follow.
  static void FrameRate(int32_t fps) {
    GetSystemData().SetByte(kSysFrameRate, fps == 60 ? 1 : fps == 120 ? 2 : 0);
    DecodeFrameRate();
    SetMeasuredFrameRate(static_cast<float>(fps));
    SetMeasuredFrameTime(static_cast<uint64_t>((1000000 + fps - 1) / fps));  // whole ticks add up to 1.0
  }

  // An animation with the script; its index.
  int32_t Anim(const char* name, std::vector<uint8_t> script, int32_t priority = 0) {
    kind->Anim(name, priority, std::move(script));
    return kind->set->animCount - 1;
  }

  void Bind(CCharMgr& c, bool twoLayers = false) {
    c.objectSetTable = &game.objectSets;
    c.motion.objectSetIndex = kind->kind;
    c.motion.layerNode[0] = &node0;
    c.motion.layerNode[1] = twoLayers ? &node1 : nullptr;
  }

  // Pressed until the next tick's poll.
  static void Press(const char* action) { InjectActionPress(action, 0); }

  static void Handle(uint16_t opcode, ActionCommandHandler handler) {
    ActionCommandTable[opcode - kActionOpcodeFirst] = handler;
  }

  std::unique_ptr<TestKind> kind;
  ModelNode node0{}, node1{};

private:
  std::vector<ActionCommandHandler> saved_;
};
