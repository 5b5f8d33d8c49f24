// Map changes: deleting or forgetting the objects of a map, and bringing an
// object of the arrangement back to its placed state.
#pragma once

#include <cstdint>

class CArrangeBase;

// Deletes every object, last first, each with its queued deletions revoked,
// and clears the characters of the ten party slots. Returns 1.
int DeleteAllMapObjects();
// The same, but party characters that a party slot holds stay. Returns 1.
int DeleteMapObjectsKeepParty();
// A reload of the same map: every active object forgets each active object
// but the party's (the arrangement puts them back as placed), and a member off the
// field is parked for good. Returns 1.
int ResetObjectsForSameMap();
// Runs Init on the first object with the arrangement id and, when it is
// active, makes it the parent of its parts again; null when none has the id.
CArrangeBase* ReinitObjectById(int32_t id);
// The first object whose arrangement id is the display number, or null.
CArrangeBase* FindObjectByDisplayId(int32_t id);
