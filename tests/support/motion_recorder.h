// A character that keeps the motions it is asked for instead of playing
// them: by name, "change <name>" for one switched at once and "#n" for a
// request by index.
#pragma once

#include <string>
#include <vector>

template <class Base>
class MotionRecorder : public Base {
public:
  int RequestAnimationByName(const char* name, int32_t, int32_t) override {
    motions.emplace_back(name);
    return 1;
  }
  int ChangeAnimationByName(const char* name, int32_t, int32_t) override {
    motions.push_back(std::string("change ") + name);
    return 1;
  }
  int RequestAnimation(int32_t index, int32_t, int32_t) override {
    motions.push_back("#" + std::to_string(index));
    return 1;
  }

  std::vector<std::string> motions;
};
