// Layout of the shared model tables: fixed dictionaries from a text key (a
// file name followed by a node name) to the heavy data that every node of
// that name from that file shares. The texture manager holds the storage
// for the whole run; the model system owns what is in it.
#pragma once

#include <cstdint>

struct Mat44;
struct NodeAnim;
struct CpMCObj;
struct VertexPack;
struct VertexPackIndex;

constexpr int kSharedNodeEntries = 1152;
constexpr int kSharedNodeKeyBytes = 32;
constexpr int kSharedMeshEntries = 640;
constexpr int kSharedMeshKeyBytes = 48;

// An entry is free while its key is empty.
struct SharedNodeDataEntry {
  char key[kSharedNodeKeyBytes];
  int16_t useCount;
  int16_t frameCount;  // baked matrices at `animat`
  int32_t* motion;     // the handle block nodes keep; its word holds the index
  Mat44* animat;
};

struct SharedAnimEntry {
  char key[kSharedNodeKeyBytes];
  int16_t useCount;
  NodeAnim* anim;  // its sharedIndex holds the index
};

struct SharedMeshEntry {
  char key[kSharedMeshKeyBytes];
  int32_t useCount;
  int32_t packCount;  // -1 once the CPU copies of the packs were released
  CpMCObj* mesh;      // its first word holds the index
  VertexPack* packs;  // null once the CPU copies were released
  VertexPackIndex* indices;
};

struct SharedNodeTables {
  SharedNodeDataEntry nodeData[kSharedNodeEntries];
  SharedAnimEntry anim[kSharedNodeEntries];
};

struct SharedMeshTable {
  SharedMeshEntry mesh[kSharedMeshEntries];
};

// All zero is the start state: every key empty, every count 0.
struct SharedModelTables {
  SharedNodeTables node;
  SharedMeshTable mesh;
};
