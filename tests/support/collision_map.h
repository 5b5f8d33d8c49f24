// Small collision maps for tests: models of triangles, each named with a
// collision prefix ("@CA_floor", "@CE_gate" ...), gathered into the groups
// of a map record as the map loader gathers a map model's nodes. A model is
// one collision node or several: the first is the model's own node, whose
// attribute word is also the model's (the ground material of "@FA_", the
// condition of "@CE_"). The map owns its models and empties the record's
// groups when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "field/map_record.h"

struct ModelNode;

struct CollisionFace {
  Vec4 v[3];
};

struct CollisionNodeSpec {
  std::vector<CollisionFace> faces;
  int32_t attribute = 0;
};

struct CollisionModelSpec {
  std::string name;
  std::vector<CollisionNodeSpec> nodes;
  uint32_t effectValue = 0xFFFFFFFF;  // the step effect of "@CE_", -1 none
  uint8_t stepInterval = 1;
  bool flat = true;  // a model that is not flattened is never hit
};

// Two faces covering x0..x1, y0..y1 at height z, facing up (their planes'
// normals point to +z).
std::vector<CollisionFace> FloorFaces(float x0, float y0, float x1, float y1, float z);
// Two faces of a wall across x = x0 from y0 to y1 and z0 to z1.
std::vector<CollisionFace> WallFaces(float x0, float y0, float y1, float z0, float z1);
// A step: a block over x0..x1, y0..y1 from z0 up to its top at z1, its top
// facing up and its four sides facing out.
std::vector<CollisionFace> StepFaces(float x0, float y0, float x1, float y1, float z0, float z1);
// A closed block over x0..x1, y0..y1 from z0 to z1 whose faces all look
// inwards, so that a point inside finds a face below it and walls around
// (a camera area of "@CL_").
std::vector<CollisionFace> AreaBoxFaces(float x0, float y0, float x1, float y1, float z0, float z1);
// A slope over x0..x1, y0..y1 rising along x from z0 to z1, facing up.
std::vector<CollisionFace> SlopeFaces(float x0, float y0, float x1, float y1, float z0, float z1);

class CollisionMap {
public:
  explicit CollisionMap(MapRecord& record);
  ~CollisionMap();
  CollisionMap(const CollisionMap&) = delete;
  CollisionMap& operator=(const CollisionMap&) = delete;

  // Builds the model and appends it to the group its name's prefix names
  // (a name of no group is kept out of every group). Returns the model.
  ModelNode* Add(const CollisionModelSpec& spec);
  // A model of one node.
  ModelNode* Add(const std::string& name, std::vector<CollisionFace> faces, int32_t attribute = 0);

private:
  struct Model;
  MapRecord& record_;
  std::vector<std::unique_ptr<Model>> models_;
  std::vector<ModelNode*> groups_[kCollisionGroupCount];
};
