// Whether the deferred-release queue keeps an entry pushed now.
#pragma once

class CGLOBAL;

// True when an immediate entry (kAtodeNow) pushed now finds a free place in
// its slot; a full slot drops it. A message that stands for something the
// caller counted asks first, so that nothing stays counted for a message
// that never runs.
bool AtodeRoomNow(CGLOBAL& global);
