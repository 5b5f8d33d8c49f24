// Motion files: ReadMotionFile on any bytes, onto a model loaded afresh for
// each input (skinned, with key-animated and baked nodes, IK joints of
// every mode, a billboard and a motion controller), which is then updated
// at a few times, flattened or not, and released. After each input the
// shared model tables must be empty again.
//
// Input: an options byte (bit 0: the model is flattened; bit 1: the motion
// goes onto the model's second node instead of its root; bit 2: the
// update gets a view) followed by the motion file.
#include <array>
#include <cstring>
#include <string>

#include "core/file/file_cache.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "fuzz/harness.h"
#include "fuzz/model_root.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone_setup.h"
#include "model/model_file.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "model/motion_file.h"
#include "tests/support/model_writer.h"

namespace {

// Reads arbitrary motion bytes onto a fixed model and animates the result. FuzzSetUp builds the
// model's bytes once into g_model, and FuzzInput parses them again each time, so no motion carries
// over to the next input. Model and motion both pass through ReadAs, one after the other, using
// the same cache slot. The model is updated before the motion arrives and again afterwards, then
// released before the shared tables are checked.
ByteVector g_model;

using Matrix = std::array<float, 16>;
// Identity with the offset in elements 12 to 14, so At(0, 2, 0) is a plain shift of 2 along y.
Matrix At(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Both tracks have keys at frames 0 and 10, so among FuzzInput's times 7.5 falls between keys,
// while -40 and 1e9 lie far outside them.
KeyAnimSpec Walk() {
  KeyAnimSpec anim;
  anim.tracks[0] = {{.frame = 0, .value = {0, 1, 0, 0}, .kind = 4}, {.frame = 10, .value = {1, 2, 0, 0}, .kind = 4}};
  anim.tracks[1] = {{.frame = 0, .value = {0, 0, 0, 1}}, {.frame = 10, .value = {0, 0, 1, 0}}};
  return anim;
}

// Chunks describe the node whose INFO came last, and CHID lists children by name, so a name in a
// list must match a later INFO exactly. Moving a chunk past an INFO hands it to another node.
ByteVector ModelFile() {
  MotionControllerSpec controller;
  // The clips meet at frame 10, and the queue plays the first and then the second.
  controller.clips = {{.name = "ANI_WAIT", .start = 0, .end = 10}, {.name = "ANI_RUN", .start = 10, .end = 30}};
  controller.queue = {0, 1};
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"}));
  w.Chunk("CHID", ChildBody({"body", "Bip01", "hair", "arm", "board", "head"}));
  w.Chunk("PLUG", PlugBody("PLUG", {{.slot = 6, .tag = 323123, .data = WriteMotionController(controller)}}));
  w.Chunk("INFO", InfoBody({.name = "body", .attr = 0x100}));
  w.Chunk("BON2", BoneBody("BON2", {.owner = "Bip01", .bones = {"Bip01", "Bip01 Spine"}, .skeleton = {"Bip01", "Bip01 Spine"}}));
  w.Chunk("INFO", InfoBody({.name = "Bip01", .attr = 0x100000})).Chunk("CHID", ChildBody({"Bip01 Spine"}));
  w.Chunk("KAN5", KeyAnimBody("KAN5", Walk()));
  w.Chunk("INFO", InfoBody({.name = "Bip01 Spine", .local = At(0, 2, 0)}));
  // Three baked matrices raise the node from 2 to 2.5 to 3 along y; the board node below has a
  // single one.
  w.Chunk("MANI", BakedBody("MANI", {At(0, 2, 0), At(0, 2.5f, 0), At(0, 3, 0)}));
  w.Chunk("INFO", InfoBody({.name = "hair", .attr = 0x1000})).Chunk("CHID", ChildBody({"hair_tip"}));
  w.Chunk("IKNG", ByteVector(32, 0)).Chunk("IKPW", ByteVector(20, 0));
  w.Chunk("INFO", InfoBody({.name = "hair_tip", .local = At(0, 1, 0)}));
  // The arm is a chain of three nodes, each 2 further along x, which puts the hand 4 from the arm.
  // The hair has just one child below it, but carries IKNG as well as IKPW.
  w.Chunk("INFO", InfoBody({.name = "arm", .attr = 0x2000})).Chunk("CHID", ChildBody({"elbow"}));
  w.Chunk("IKPW", ByteVector(20, 0));
  w.Chunk("INFO", InfoBody({.name = "elbow", .local = At(2, 0, 0)})).Chunk("CHID", ChildBody({"hand"}));
  w.Chunk("INFO", InfoBody({.name = "hand", .local = At(2, 0, 0)}));
  w.Chunk("INFO", InfoBody({.name = "board", .attr = 0x20009})).Chunk("MANI", BakedBody("MANI", {At(1, 1, 1)}));
  w.Chunk("INFO", InfoBody({.name = "head", .attr = 0x500100})).Chunk("KAN4", KeyAnimBody("KAN4", Walk()));
  return w.Bytes();
}

// Reads the bytes through the file cache as the named file.
template <class F>
int ReadAs(const char* name, std::string_view bytes, F&& read) {
  // The bytes are registered under the bare name but opened with the folder in front.
  const std::string path = std::string("model/") + name;
  FileCache::Register(name, static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
  CSafeFile file;
  // A file that does not open returns 0, the same as a reader that reports failure, so the
  // callers' checks for 1 catch both.
  int result = 0;
  if (file.Open(path.c_str(), "rb") == 1) result = read(&file);
  file.Close();
  // The slot has to be free again before the next call, since FuzzInput reads the model and then
  // the motion through it.
  FileCache::ClearSlot(0);
  return result;
}

// The options byte goes first, ahead of the motion file, as FuzzInput reads it.
ByteVector Seed(uint8_t options, const ByteVector& file) {
  ByteVector out = {options};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

}  // namespace

void FuzzSetUp() {
  // Both objects are static because the shared tables keep the address of graphics for later
  // inputs, and the texture manager has to live as long.
  static CTexMgr textures;
  textures.Init(nullptr);
  static GraphicSystem graphics{};
  graphics.skinning = 1;
  graphics.look_point = {3, 4, 5, 0};
  g_sharedModelTables.graphics = &graphics;
  g_model = ModelFile();
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const char* key_tags[] = {"KAN4", "KAN5", "KAN6", "KAN7"};
  const char* plug_tags[] = {"PLUG", "PLU2", "PLG2", "PLU3"};
  for (int v = 0; v < 8; ++v) {
    It3Writer w;
    // The motion names nodes that ModelFile creates. Because v is also the options byte, the
    // "Bip01" seeds run on an unflattened model and the "@bip" ones on a flattened one.
    w.Chunk("INFO", MotionInfoBody({.name = v % 2 == 0 ? "Bip01" : "@bip", .flags = 0x100000}));
    w.Chunk(key_tags[v % 4], KeyAnimBody(key_tags[v % 4], Walk()));
    w.Chunk("INFO", MotionInfoBody({.name = "Bip01 Spine", .local = At(0, 1, 0)}));
    w.Chunk(v % 2 == 0 ? "MANI" : "MAN2", BakedBody(v % 2 == 0 ? "MANI" : "MAN2", {At(0, 1, 0), At(0, 4, 0)}));
    w.Chunk("INFO", MotionInfoBody({.name = "root"})).Chunk("KAN5", KeyAnimBody("KAN5", Walk()));
    w.Chunk("INFO", MotionInfoBody({.name = "hair"}));
    w.Chunk(plug_tags[v % 4], PlugBody(plug_tags[v % 4], {{.slot = 6, .tag = 323123, .data = PlugData(24, 1)}}));
    w.Chunk("INFO", MotionInfoBody({.name = "board"}));
    // Seeds 4 to 7 are also the ones with option bit 2 set, so the head's motion is seeded only
    // together with a view.
    if (v >= 4) w.Chunk("INFO", MotionInfoBody({.name = "head", .flags = 0x100000})).Chunk("KAN4", KeyAnimBody("KAN4", Walk()));
    seeds.Add(Seed(static_cast<uint8_t>(v), w.Bytes()));
  }
}

void FuzzInput(const uint8_t* data, size_t size) {
  // An empty input has no options byte, and the length below would wrap round.
  if (size == 0) return;
  const uint8_t options = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ModelNode* root = NewFuzzRoot();
  const std::string_view model(reinterpret_cast<const char*>(g_model.data()), g_model.size());
  const int loaded = ReadAs("fuzz.it3", model, [&](CSafeFile* file) { return ReadIt3Model(root, file, 0, 0, 0, 0); });
  // The model does not depend on the input, so a failure here points to the harness or the model
  // reader and not to the motion bytes.
  FuzzCheck(loaded == 1, "the fixed model did not load");
  FreeChildNames(root);
  SetupModelBones(root);
  if ((options & 1) != 0) {
    FlattenModelTree(root, nullptr, 0, 0, 0);
    LinkSharedSkins(root);
  }
  Mat44 base, view;
  base.SetIdentity();
  MatRotationZ(view, 0.5f);
  const Mat44* view_arg = (options & 4) != 0 ? &view : nullptr;
  // Animates the model once before the motion is read, so the motion lands on nodes that have
  // already been updated.
  UpdateModel(root, &base, view_arg, nullptr, 2.0f, nullptr, 0);

  // The child count is tested first, so a root without children takes the motion itself.
  ModelNode* target = (options & 2) != 0 && root->m_numchild > 0 ? root->m_child[0] : root;
  const int read =
      ReadAs("fuzz.mot", bytes, [&](CSafeFile* file) { return ReadMotionFile(target, file, 0, 0, 0); });
  // ReadMotionFile is expected to return 1 for any bytes, so damaged content alone must not make
  // it report failure.
  FuzzCheck(read == 1, "a motion read reported failure");
  // The times jump back and forth, so an update cannot count on time moving forward. The integer
  // variant follows on the same model.
  for (const float t : {0.0f, 7.5f, -1.0f, -40.0f, 1.0e9f}) UpdateModel(root, &base, view_arg, nullptr, t, nullptr, 0);
  UpdateModelInt(root, &base, view_arg, nullptr, 3, nullptr, 0);

  // Releasing the root also covers a motion read onto its child, so target needs no release of its
  // own.
  ReleaseModel(root, 0);
  MemFree(root);
  // An entry with an empty key is free. The check follows the release because a live model may
  // rightly hold entries.
  for (const SharedNodeDataEntry& e : g_sharedModelTables.node->nodeData)
    FuzzCheck(e.key[0] == '\0', "a node-data entry outlived its model");
  for (const SharedAnimEntry& e : g_sharedModelTables.node->anim)
    FuzzCheck(e.key[0] == '\0', "an animation entry outlived its model");
}
