// What the arrangement spawner uses beside the placed objects: the trigger
// factory, the event node that lets an event box follow a node of the map
// model (a lift, a moving platform), the binding of a character to its own
// script routine, and the add and remove of two object pools.
#pragma once

#include <cstdint>

#include "actor/arrange_base.h"

class CCharMgr;
class CEventChrMgr;
struct EventBoxRecord;
struct ModelNode;

// The kind word of event nodes.
constexpr uint32_t kEvNodeKind = 0x8000;

// The volume class of the type code (256 box, 512 cylinder, 1024 item box,
// 2048 turned box, 4096 action-prompt cylinder, 8192 enemy box, any other a
// plain volume that never reports a hit), made in the object array; null
// when the array is full. Kind word, shape, parameter and talk label are the
// caller's to set.
CEventChrMgr* CreateEventChr(uint32_t typeCode);

class CEvNode : public CArrangeBase {
public:
  // Moves the box's centre to the node's world translation; extents,
  // height, angle and the entered word stay. 0.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // Looks up the map-model node (a leading "@" matches by prefix) and the
  // event box by name and keeps whichever is found; with both, the box is
  // placed at once. 1 when both were found, else 0.
  int32_t Bind(const char* nodeName, const char* boxName);

  ModelNode* node = nullptr;
  EventBoxRecord* box = nullptr;
};

// The first node of that name in the current map's models, in the order the
// map keeps them; null without a map or such a node.
ModelNode* FindMapModelNode(const char* name);

// Binds the character to its own script routine "file:function": -1 when
// the text has no colon (nothing bound); 1 when the function was found and
// copied; 0 when the file or the function cannot be had (nothing kept, the
// file's reference given back).
int32_t BindObjectScript(CCharMgr* character);

// A new group-object element of the size, allocated as the pool's mode
// says and appended; null when the pool is full or the arena is short.
void* GroupObjPoolAdd(uint32_t size);
// Frees the motion-script element and closes the gap, the others' order
// kept; an element not in the pool is left alone.
void MotionScrPoolRemove(void* element);
