// The actor core's pools: the object array that holds every placed object,
// one status entry per loaded character kind, and the shared contact
// entries. The game object's resource load creates them once.
#pragma once

#include <cstdint>

#include "game/scene/object_pool.h"

constexpr uint32_t kObjectArrayCapacity = 512;
constexpr uint32_t kStatusMgrCapacity = 128;
constexpr uint32_t kCharAtariCapacity = 256;

extern ObjectPool ObjectArray;    // "CArgBsMgr": CArrangeBase and derived
extern ObjectPool StatusMgrPool;  // "StatusMgr": StatusMgrEntry
extern ObjectPool CharAtariPool;  // "CharAtari": CharAtari

// Creates the three pools with their elements allocated by the mode (the
// game uses 1). False when one of them cannot be had; those made stay.
bool CreateActorPools(uint32_t mode);
// Deletes every placed object (their destructors take their contact entries
// out of the contact pool) and frees every status entry; the pools stay.
// Safe to call when the pools were never made.
void DeleteActorObjects();
// DeleteActorObjects, then the pools' arrays.
void FreeActorPools();
