#include "tests/support/map_model_writer.h"

namespace {

void WriteNode(It3Writer& w, const MapNodeSpec& node) {
  w.Chunk("INFO", InfoBody({.name = node.name, .local = node.local, .attr = node.attr}));
  if (node.light) w.Chunk("LIGT", LightBody("LIGT", *node.light, 1));
  if (!node.children.empty()) {
    std::vector<std::string> names;
    for (const MapNodeSpec& child : node.children) names.push_back(child.name);
    w.Chunk("CHID", ChildBody(names));
  }
  for (const MapNodeSpec& child : node.children) WriteNode(w, child);
}

}  // namespace

MapNodeSpec MapNode(std::string name, uint32_t attr, std::vector<MapNodeSpec> children) {
  MapNodeSpec n;
  n.name = std::move(name);
  n.attr = attr;
  n.children = std::move(children);
  return n;
}

ByteVector MapModelFile(const MapNodeSpec& root) {
  It3Writer w;
  WriteNode(w, root);
  return w.Bytes();
}
