#include "field/field_objects.h"

int CLever::Init() {
  CCharMgr::Init();
  startFlag = 0;
  state = 0;
  noChange = 0;
  return 1;
}

// Opening and the door's motions come with the field objects' own work.
void CObjTBox::Open() {}
void CObjDoor::Interact() {}
