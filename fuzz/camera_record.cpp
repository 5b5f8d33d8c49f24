// The camera's 200-byte part of a save image, placed on a small map whose
// two camera nodes come from the input too: StartMap, thirty updates and
// StoreSave. Whatever the bytes, the node names stored are terminated and
// name nodes of the map (or are empty), and every block is given back.
//
// Input: the 200-byte record (a shorter input is followed by zeros), then
// for each of the nodes "cam0" and "cam0.Target": its world position and
// its own position (three floats each), its flags, field-of-view and frames
// bytes, its near, far and height floats; then the followed point (three
// floats).
#include <cstring>
#include <string>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "fuzz/model_root.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_release.h"
#include "model/model_tree.h"

namespace {

CGame* g_game = nullptr;
GameMain* g_scene = nullptr;

class Reader {
public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  float Float() {
    uint8_t b[4] = {};
    for (uint8_t& x : b) x = Byte();
    return LoadLeFloat(b);
  }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void ReadNode(Reader& in, ModelNode* node) {
  const float wx = in.Float(), wy = in.Float(), wz = in.Float();
  MatTranslation(node->m_world, wx, wy, wz);
  const float lx = in.Float(), ly = in.Float(), lz = in.Float();
  MatTranslation(node->m_local, lx, ly, lz);
  for (int32_t i = 0; i < 3; ++i) node->m_camparam[i] = in.Byte();
  node->m_camnear = in.Float();
  node->m_camfar = in.Float();
  node->m_camheight = in.Float();
}

bool NamesANode(ModelNode* root, const uint8_t* name) {
  const void* end = std::memchr(name, 0, kCameraSaveNameBytes);
  FuzzCheck(end != nullptr, "a stored node name is not terminated");
  return name[0] == '\0' || FindModelNode(root, reinterpret_cast<const char*>(name), 0) != nullptr;
}

}  // namespace

void FuzzSetUp() {
  g_game = new CGame;
  g_scene = new GameMain;
  g_game->gameMain = g_scene;
  g_scene->game = g_game;
  g_scene->camera.Init(g_scene);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  // A record naming the two nodes, with the default placement.
  std::vector<uint8_t> record(kCameraRecordBytes, 0);
  StoreLeFloat(record.data() + 36, 14.0f);
  StoreLeFloat(record.data() + 44, 0.40492f);
  StoreLeFloat(record.data() + 48, 0.69813f);
  StoreLeFloat(record.data() + 52, 0.9f);
  StoreLeFloat(record.data() + 56, 600.0f);
  StoreLeFloat(record.data() + 60, 1.0f);
  std::memcpy(record.data() + 72, "cam0", 4);
  std::memcpy(record.data() + 136, "cam0.Target", 11);
  const auto node = [&record](float x, float y, float z, uint8_t flags) {
    for (float v : {x, y, z, x, y, z}) {
      uint8_t b[4];
      StoreLeFloat(b, v);
      record.insert(record.end(), b, b + 4);
    }
    record.insert(record.end(), {flags, 40, 10});
    for (float v : {1.0f, 600.0f, 1.0f}) {
      uint8_t b[4];
      StoreLeFloat(b, v);
      record.insert(record.end(), b, b + 4);
    }
  };
  std::vector<uint8_t> plain = record;
  node(0.0f, -10.0f, 5.0f, 0x1);
  node(0.0f, 0.0f, 0.0f, 0);
  seeds.Add(record);
  plain.resize(kCameraRecordBytes);
  seeds.Add(plain);
}

void FuzzInput(const uint8_t* data, size_t size) {
  uint8_t record[kCameraRecordBytes] = {};
  std::memcpy(record, data, size < kCameraRecordBytes ? size : kCameraRecordBytes);
  Reader in(size > kCameraRecordBytes ? data + kCameraRecordBytes : nullptr,
            size > kCameraRecordBytes ? size - kCameraRecordBytes : 0);
  ModelNode* root = NewFuzzRoot();
  CopyCut(root->m_name, "MAP0");
  ModelNode* eyeNode = AddModelNode(root, "cam0", -1);
  ModelNode* targetNode = AddModelNode(root, "cam0.Target", -1);
  FuzzCheck(eyeNode != nullptr && targetNode != nullptr, "no room for the camera nodes");
  ReadNode(in, eyeNode);
  ReadNode(in, targetNode);
  g_scene->mapRecord.models[0] = root;

  CameraSystem& cam = g_scene->camera;
  cam.StartMap(record);
  Vec4 follow{in.Float(), in.Float(), in.Float(), 0.0f};
  cam.followPoint = &follow;
  for (int32_t tick = 0; tick < 30; ++tick) cam.Calc(0, 0);
  uint8_t stored[kCameraRecordBytes];
  cam.StoreSave(stored);
  FuzzCheck(NamesANode(root, stored + 72) && NamesANode(root, stored + 136), "a stored name names no node");

  // The camera keeps nothing of this map.
  cam.followPoint = nullptr;
  cam.current.nodeA = cam.current.nodeB = nullptr;
  cam.from.nodeA = cam.from.nodeB = cam.to.nodeA = cam.to.nodeB = nullptr;
  cam.transitionKind = 0;
  g_scene->mapRecord.models[0] = nullptr;
  ReleaseModel(root, 0);
  MemFree(root);
}
