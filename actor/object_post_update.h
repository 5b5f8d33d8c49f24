// The step every object takes after its pose in the second update pass.
#pragma once

class CArrangeBase;

void ObjectPostUpdate(CArrangeBase* object);
