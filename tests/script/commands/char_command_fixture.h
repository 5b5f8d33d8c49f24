// Character commands run by a script thread of a game object: characters
// of the actor classes without models that keep the motions they are asked
// for, the movement and turn families installed, and "PlayBGM" logging its
// argument so a test sees where the function has got to.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "enemy/core/monster.h"
#include "script/commands/command_installers.h"
#include "script/script_thread.h"
#include "tests/script/script_run_fixture.h"
#include "tests/support/motion_recorder.h"
#include "tests/support/test_game.h"

// A character of the class, placed under its name and kind, that keeps
// the motions it is asked for.
template <class Base>
class Mover : public MotionRecorder<Base> {
public:
  Mover(const char* objectName, uint32_t objectKind) {
    std::strncpy(this->name, objectName, sizeof this->name - 1);
    this->kind = objectKind;
    this->motion.baseMaxSpeed = this->motion.maxSpeed = 1.0f;
    // Free to turn its move vector at once.
    this->motion.turnSpeed = 10.0f;
    this->motion.speedScale = 1.0f;
    this->motion.modelScaleH = 1.0f;
    this->status.hp = 10.0f;
  }
  void Place(float x, float y, float z) {
    this->motion.position = Vec4{x, y, z, 1.0f};
    this->motion.previousPosition = this->motion.position;
  }
};

using MovingChar = Mover<CCharMgr>;
using MovingPlayer = Mover<CPlayer>;
using MovingMonster = Mover<CMonster>;

inline std::vector<int32_t>& CommandLog() {
  static std::vector<int32_t> log;
  return log;
}

inline const uint8_t* LogArgCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  CommandLog().push_back(GetArgInt(args[0].value));
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

class CharCommandTest : public ScriptRunTest {
protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    ASSERT_TRUE(CreateActorPools(1));
    InstallFlowCommands(EventCommandTable);
    InstallMovementCommands(EventCommandTable);
    InstallTurnCommands(EventCommandTable);
    Handle(kEvPlayBGM, &LogArgCommand);
    CommandLog().clear();
    threads.Init();
  }
  void TearDown() override {
    threads.StopAll();
    FreeActorPools();
    ScriptRunTest::TearDown();
  }

  // Starts the statements as thread 1 of a file of its own.
  void Run(const std::string& text, CArrangeBase* owner = nullptr) {
    const std::string file = "ev" + std::to_string(files_++);
    ASSERT_GE(Load(file, {{"f", text}}), 0);
    ASSERT_EQ(threads.Start((file + ":f").c_str(), 1, kThreadFunction, nullptr, 0, owner), 1);
  }
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) threads.StepAll(0);
  }
  bool Running() const { return threads.IsRunning(1) != 0; }
  StatementContext& Context() { return threads.slots[0].context; }

  // A party character in active slot `slot` as member `member`.
  void JoinParty(CCharMgr* c, int32_t slot, int32_t member) {
    world.main->ActiveParty[slot] = member;
    world.game->partyChars.entries[member].character = c;
  }

  TestGame world;
  ScriptThreadSet& threads = world.game->scriptThreads;

private:
  int32_t files_ = 0;
};
