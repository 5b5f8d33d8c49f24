// A started graphics system on the headless backends, with helpers that
// record commands into its cues and read what the device was asked to do.
#pragma once

#include <string>
#include <vector>

#include "graphics/cue/command_cue.h"
#include "tests/support/graphics_fixture.h"

class CueTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASSERT_EQ(Start(), 1);
    DrawMask = 0;
    platform::gpu::headless::ClearTrace();
  }

  // A command of the payload's type in the current cue; its payload.
  template <class T>
  T* Record(uint32_t code) {
    return static_cast<T*>(gs->CueCommand(code, sizeof(T)));
  }

  // Opens cue 0 as the frame step does and binds the screen target, so that
  // what follows traces only its own calls.
  void OpenBoundPass() {
    gs->SetRenderState(24, 0, 0);
    gs->CloseCue(0);
    platform::gpu::headless::ClearTrace();
  }

  CommandCue& Cue(int c = 0) { return gs->cues.cue[c]; }
  int32_t Waiting(int c = 0) { return (Cue(c).write - Cue(c).read + kCueCommands) % kCueCommands; }

  static int Count(const std::string& call) {
    int n = 0;
    for (const std::string& c : platform::gpu::headless::TraceCalls()) n += c == call;
    return n;
  }
  static std::string Detail(const std::string& call, int nth = 0) {
    for (const platform::gpu::headless::TraceEntry& e : platform::gpu::headless::Trace())
      if (e.call == call && nth-- == 0) return e.detail;
    return "(no " + call + ")";
  }
  static std::string Id(const platform::gpu::Object* object) {
    return "#" + std::to_string(platform::gpu::headless::ObjectId(object));
  }
};
