// Map models for tests: a tree of named nodes with attribute words, local
// matrices and an optional light colour, written as a model file whose
// chunks list each node and then its children, depth first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/model_writer.h"

struct MapNodeSpec {
  std::string name;
  uint32_t attr = 0;
  std::vector<MapNodeSpec> children;
  std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::optional<std::array<float, 4>> light;  // the colour of a light node
};

// A node of the name and attribute word over the children.
MapNodeSpec MapNode(std::string name, uint32_t attr, std::vector<MapNodeSpec> children = {});

ByteVector MapModelFile(const MapNodeSpec& root);
