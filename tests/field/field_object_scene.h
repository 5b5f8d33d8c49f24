// The game scene with one object kind of the field objects' motions, field
// objects made in the object array, and the script events they queued.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "field/field_objects.h"
#include "game/maps/spawn_object.h"
#include "shell/global.h"
#include "tests/field/recording_object.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/object_set_builder.h"

class FieldObjectScene : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    kind_.emplace(game, "obj01", "body");
    for (const char* a : {"ANI_STOP1", "ANI_STOP2", "ANI_PATA1", "ANI_PATA2", "ANI_FIRST", "ANI_TUNAGI",
                          "ANI_LEVER_ON", "ANI_LEVER_OFF", "ANI_DEAD"})
      kind_->Anim(a);
  }
  void TearDown() override {
    kind_.reset();
    GameSceneTest::TearDown();
  }

  // A live field object of the type code at the point, in the object
  // array, with the kind's motions and the event label "ev:obj".
  template <class T>
  Rec<T>* Make(int32_t typeCode, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
    auto* o = new Rec<T>;
    Bind(*o, typeCode);
    o->SetPos(x, y, z);
    return o;
  }
  template <class T>
  void Bind(Rec<T>& o, int32_t typeCode) {
    o.objectSetTable = &game.objectSets;
    o.motion.objectSetIndex = kind_->kind;
    o.kind = 0x08;
    o.typeCode = typeCode;
    o.status.hp = o.status.maxHp = 100.0f;
    std::strcpy(o.eventLabel, "ev:obj");
  }

  // The queued events' names, oldest first.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < game.eventPending; ++i)
      out.emplace_back(game.eventNames[(game.eventRead + i) % kEventRingEntries]);
    return out;
  }

  // The immediate deferred slot's scratch, where requested drops wait.
  static VFMemory& Scratch() { return GetGlobalObject()->scratch[kAtodeImmediateSlot]; }
  void OpenDropQueue() {
    if (Scratch().base != nullptr) return;
    Scratch().Init(kAtodeImmediateScratchBytes, nullptr);
    ownScratch_ = true;
  }
  void CloseDropQueue() {
    Drops();
    if (!ownScratch_) return;
    MemFree(Scratch().buffer);
    Scratch().lock.Delete();
    Scratch() = VFMemory{};
    ownScratch_ = false;
  }
  struct Drop {
    int32_t item;
    uint32_t kind;
  };
  // The drops requested since the last call; the queue is emptied.
  std::vector<Drop> Drops() {
    std::vector<Drop> out;
    CGLOBAL* global = GetGlobalObject();
    for (int32_t i = 0; global->atode_kinds[kAtodeImmediateSlot][i] != 0; ++i) {
      const auto* b = reinterpret_cast<const DropBlock*>(global->atode_values[kAtodeImmediateSlot][i]);
      out.push_back({b->itemId, b->kindWord});
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
    }
    Scratch().Reset();
    main.LiveDebrisCount = 0;
    return out;
  }

  std::optional<TestKind> kind_;
  bool ownScratch_ = false;
};
