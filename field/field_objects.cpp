#include "field/field_objects.h"

int CLever::Init() {
  CCharMgr::Init();
  startFlag = 0;
  state = 0;
  noChange = 0;
  return 1;
}
