// Live effects over an initialised effect library bound to the test's
// graphics system, whose frame counter the tests move (+2 a drawn frame).
// Every hook records its calls; the hit hooks answer what the test sets,
// and the first ground check sets the draw pass as the game's does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/efx_library.h"
#include "effect/efx_update.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "tests/effect/efx_fixture.h"

struct HookCall {
  int hook;          // 0..10
  int32_t slot;      // the effect's slot index
  int32_t a, b, c;   // the arguments after the slot (hit hooks: none)
  float radius;      // hit hooks
  float time, endTime;
};

class LiveEffectTest : public EfxTest {
protected:
  void SetUp() override {
    EfxTest::SetUp();
    EfxInit(lib.get(), gs_.get(), 0);
    current_ = this;
    EfxHookTable& h = lib->hooks;
    h.HitTestHookA = [](float, float, float, float r, EfxSlot* s, Vec4* p) { return current_->Hit(0, r, s, p); };
    h.HitTestHookB = [](float, float, float, float r, EfxSlot* s, Vec4* p) { return current_->Hit(1, r, s, p); };
    h.FrameSoundHook = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(2, s, a, b, c); };
    h.EndSoundHook = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(3, s, a, b, c); };
    h.TickEventHookA = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(4, s, a, b, c); };
    h.TickEventHookB = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(5, s, a, b, c); };
    h.OwnerTickHookA = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(6, s, a, b, c); };
    h.OwnerTickHookB = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(7, s, a, b, c); };
    h.GroundCheckHook = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) { return current_->Event(8, s, a, b, c); };
    h.FirstGroundCheckHook = [](EfxSlot* s, int32_t a, int32_t b, int32_t c) {
      s->object->drawPass = 1;
      return current_->Event(9, s, a, b, c);
    };
    h.ForgetReferenceHook = [](EfxSlot* s, void* r) {
      return current_->Event(10, s, static_cast<int32_t>(reinterpret_cast<intptr_t>(r) & 0x7fffffff), 0, 0);
    };
    crt::srand(1);
  }

  void TearDown() override {
    current_ = nullptr;
    ResetFrameStepValues();
    EfxTest::TearDown();
  }

  // Loads the definitions as one effect file.
  void Define(const std::vector<EfxDefWriter>& defs, const std::string& file = "live") {
    std::vector<ByteVector> bodies;
    for (const EfxDefWriter& def : defs) bodies.push_back(def.Bytes());
    ASSERT_EQ(Load(file, EfxFileOf(bodies)), 1);
  }
  static EfxDefWriter Def(int32_t id, const EfxBaseSpec& base) {
    EfxDefWriter def(id);
    def.Base(base);
    return def;
  }

  int32_t Create(int32_t id, Vec4 at = {}, const Mat44* start = nullptr, float delay = 0.0f, int32_t parent = -1,
                 float* timeScale = nullptr, void* owner = nullptr, float drawScale = 1.0f) {
    return EfxCreate(lib.get(), id, &at, nullptr, nullptr, start, delay, nullptr, 0, parent, 0, timeScale, owner, -1,
                     drawScale);
  }

  // One tick of the game scene with the identity camera.
  int32_t Tick(float step = 1.0f) { return EfxUpdateAll(lib.get(), step, &view_, &view_); }
  void Ticks(int n, float step = 1.0f) {
    for (int i = 0; i < n; ++i) Tick(step);
  }
  // A drawn frame moves the graphics frame counter on by 2.
  void DrawFrame() { gs_->frame_counter += 2; }

  EfxSlot& Slot(int32_t index) { return lib->slots[index]; }
  EfxObject& Obj(int32_t index) { return *lib->slots[index].object; }
  bool IsLive(int32_t index) const { return lib->slots[index].def != nullptr; }
  // Live effects of the id.
  int LiveOf(int32_t id) const {
    int n = 0;
    for (const EfxSlot& slot : lib->slots) n += slot.def != nullptr && slot.def->Id() == id ? 1 : 0;
    return n;
  }
  int LiveCount() const {
    int n = 0;
    for (const EfxSlot& slot : lib->slots) n += slot.def != nullptr ? 1 : 0;
    return n;
  }
  std::vector<HookCall> CallsOf(int hook) const {
    std::vector<HookCall> out;
    for (const HookCall& call : calls) if (call.hook == hook) out.push_back(call);
    return out;
  }

  std::vector<HookCall> calls;
  int32_t hitAnswer[2] = {0, 0};         // what the hit hooks report
  std::function<void(int, EfxSlot*, Vec4*)> onHit;  // runs inside a hit hook

private:
  int32_t Hit(int hook, float radius, EfxSlot* slot, Vec4* point) {
    calls.push_back({hook, lib->SlotIndex(slot), 0, 0, 0, radius, slot->object->time, slot->object->endTime});
    if (onHit) onHit(hook, slot, point);
    return hitAnswer[hook];
  }
  int32_t Event(int hook, EfxSlot* slot, int32_t a, int32_t b, int32_t c) {
    calls.push_back({hook, lib->SlotIndex(slot), a, b, c, 0.0f, slot->object->time, slot->object->endTime});
    return 0;
  }

  static inline LiveEffectTest* current_ = nullptr;
  Mat44 view_ = Mat44{}.SetIdentity();
};

inline Vec4 At(const Mat44& m) { return Vec4::Vec4XYZ(m.m[12], m.m[13], m.m[14]); }
