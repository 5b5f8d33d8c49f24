#include "sound/bgm_controller.h"

namespace {

constexpr int32_t kKeepMusic = 999;

}  // namespace

// The music table is read with the rest of the music controller.
void BGMController::LoadBGMTable() {
  current_ = -1;
  tick_count_ = 0;
}

void BGMController::StartBGM(int32_t id, int32_t, int32_t, int32_t) {
  if (id == kKeepMusic) return;
  current_ = id > 0 ? id : -1;
}

int32_t BGMController::UpdateBGM() {
  ++tick_count_;
  return 0;
}
