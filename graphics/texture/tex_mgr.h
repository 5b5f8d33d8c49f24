// The texture manager: 576 texture slots with their keep-level marks, and
// the storage of the model system's shared tables, which lives as long as
// the manager.
#pragma once

#include <cstdint>

#include "model/mesh_data/shared_model_tables.h"

class GraphicSystem;

class CTexMgr {
public:
  static constexpr int32_t kSlots = 576;

  // Binds the manager to the graphics system, clears the keep-level marks
  // and the shared model tables, and publishes the manager, the tables and
  // the graphics system (g_texMgr, g_sharedModelTables). Returns 1.
  int Init(GraphicSystem* graphics);

  // The mark becomes level + 1 unless the slot already carries a mark of
  // level or an outer (smaller) one. Nothing for a slot outside 0..575 or a
  // level outside 0..254. Returns 0.
  int MarkLevel(int32_t slot, int32_t level);
  // Clears the mark when it is deeper than level. Returns 0.
  int UnmarkLevel(int32_t slot, int32_t level);

  // Per slot: 0 unmarked, L + 1 kept at level L.
  uint8_t keepLevel[kSlots];
  // Storage only: the model code reads and writes it.
  SharedModelTables sharedModelTables;
  GraphicSystem* graphics;
};

// What CTexMgr::Init publishes for the model code; tests publish tables of
// their own.
struct SharedModelTablesLink {
  SharedNodeTables* node;  // node data and node animations
  SharedMeshTable* mesh;
  GraphicSystem* graphics;
};
extern SharedModelTablesLink g_sharedModelTables;
extern CTexMgr* g_texMgr;
