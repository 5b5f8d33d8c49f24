// A started core and file layer, a texture manager on the headless gpu
// whose shared model tables the model code uses, a host whose model folder
// is kModelFolder, and model files read from memory or from a mounted disk
// file. At the end every model is released, and the arena, the shared
// tables and the texture slots must be as they began.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_file.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "platform/file.h"
#include "platform/gpu/gpu.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/arena_check.h"
#include "tests/support/model_writer.h"

inline constexpr char kModelFolder[] = "/kestrova-model-test";

class ModelFileTest : public ::testing::Test {
protected:
  enum class Source { kMemory, kDisk };

  void SetUp() override {
    ASSERT_EQ(CoreSystemInit(), 1);
    FileSystemInit();
    host_.paths.Init();
    host_.paths.SetObjDir(kModelFolder);
    SetGraphicsHost(&host_);
    gs_ = std::make_unique<GraphicSystem>();
    const platform::gpu::FeatureLevel level = platform::gpu::FeatureLevel::Level11_0;
    ASSERT_EQ(platform::gpu::CreateDevice(&level, 1, &gs_->device, nullptr, &gs_->context), platform::gpu::kOk);
    tex_ = std::make_unique<CTexMgr>();
    tex_->Init(gs_.get());
    GetLoadedTextureList().count = 0;
    free_at_start_ = GetMemHeap().FreeBytes();
  }

  void TearDown() override {
    ReleaseRoots();
    DropLoadedTextures();
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    EXPECT_EQ(UsedSharedEntries(), 0) << "shared entries left registered";
    for (int slot = 0; slot < kTexSlots; ++slot) EXPECT_EQ(tex_->names_[slot][0], '\0') << "texture slot " << slot;
    tex_->Shutdown();
    g_texMgr = nullptr;
    g_sharedModelTables = {};
    platform::gpu::ReleaseAndClear(gs_->context);
    platform::gpu::ReleaseAndClear(gs_->device);
    SetGraphicsHost(nullptr);
    FileSystemExit();
    CoreSystemExit();
  }

  // A root from the arena, released and freed when the test ends.
  ModelNode* NewRoot() {
    auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "test"));
    std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
    InitModelNode(node);
    roots_.push_back(node);
    return node;
  }

  void ReleaseRoots() {
    for (ModelNode* root : roots_) {
      ReleaseModel(root, 0);
      MemFree(root);
    }
    roots_.clear();
  }

  // The loader drops these references once the materials hold theirs.
  static void DropLoadedTextures() {
    LoadedTextureList& list = GetLoadedTextureList();
    for (int i = 0; i < list.count; ++i) g_texMgr->Release(list.slot[i], 0);
    list.count = 0;
  }

  // Reads the bytes as the file "test.it3" into the root.
  int Load(ModelNode* root, const ByteVector& bytes, uint32_t meshFlags = 0, Source source = Source::kMemory) {
    CSafeFile file;
    int result = 0;
    if (source == Source::kMemory) {
      FileCache::Register("test.it3", static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
      if (file.Open("model/test.it3", "rb") == 1) result = ReadIt3Model(root, &file, meshFlags, 0, 0, 0);
      file.Close();
      FileCache::ClearSlot(0);
    } else {
      const std::string full = std::string(kModelFolder) + "/test.it3";
      const char* path = full.c_str();
      platform::MountMemoryFile(path, bytes.data(), bytes.size());
      if (file.Open(path, "rb") == 1) result = ReadIt3Model(root, &file, meshFlags, 0, 0, 0);
      file.Close();
      platform::UnmountMemoryFile(path);
    }
    return result;
  }

  static int UsedSharedEntries() {
    int used = 0;
    for (const SharedNodeDataEntry& e : g_sharedModelTables.node->nodeData) used += e.key[0] != '\0' ? 1 : 0;
    for (const SharedAnimEntry& e : g_sharedModelTables.node->anim) used += e.key[0] != '\0' ? 1 : 0;
    for (const SharedMeshEntry& e : g_sharedModelTables.mesh->mesh) used += e.key[0] != '\0' ? 1 : 0;
    return used;
  }

  // Every node of the tree, depth first.
  static void Collect(ModelNode* node, std::vector<ModelNode*>& out) {
    out.push_back(node);
    for (int i = 0; i < node->m_numchild; ++i) Collect(node->m_child[i], out);
  }
  static ModelNode* Child(ModelNode* node, const char* name) {
    std::vector<ModelNode*> all;
    Collect(node, all);
    for (ModelNode* n : all)
      if (std::strcmp(n->m_name, name) == 0) return n;
    return nullptr;
  }

  // A texture of that name, one reference.
  TexSlot MakeTexture(const char* name) { return tex_->Create(name, 32, 32, nullptr, nullptr, 0, 0); }

  FakeGraphicsHost host_;
  std::unique_ptr<GraphicSystem> gs_;
  std::unique_ptr<CTexMgr> tex_;
  std::vector<ModelNode*> roots_;
  uint32_t free_at_start_ = 0;
};

// A file of a root with the given chunks after its INFO.
inline ByteVector RootFile(std::initializer_list<std::pair<std::string, ByteVector>> chunks, const char* name = "body") {
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = name}));
  for (const auto& [tag, body] : chunks) w.Chunk(tag, body);
  return w.Bytes();
}
