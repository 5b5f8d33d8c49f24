#include "actor/object_post_update.h"

// The post-update step is named but never described, so it does nothing.
void ObjectPostUpdate(CArrangeBase*) {}
