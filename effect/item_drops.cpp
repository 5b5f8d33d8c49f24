// Least body of a loose piece's pick-up step until dropped items are built:
// it notes its call.
#include "effect/debris2d.h"
#include "shell/stand_in_calls.h"

void CDebris2D::UpdateItemDrops() { NoteStandInCall("UpdateItemDrops"); }
