// A field object of the class that records the motions it starts and plays
// them on its first layer, as the kind's animations index them.
#pragma once

#include <string>
#include <vector>

#include "chardef/object_set.h"

template <class T>
class Rec : public T {
public:
  int ChangeAnimationByName(const char* name, int32_t, int32_t) override {
    played.emplace_back(name);
    const ObjectSet* set = this->objectSetTable->GetObjectSet(this->motion.objectSetIndex);
    this->layers[0].curAnim = set->FindAnimeSet(name);
    return 1;
  }
  std::vector<std::string> played;
};
