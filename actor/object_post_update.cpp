// Least body until the post-update step is built: it notes its call.
#include "actor/object_post_update.h"

#include "shell/stand_in_calls.h"

void ObjectPostUpdate(CArrangeBase*) { NoteStandInCall("ObjectPostUpdate"); }
