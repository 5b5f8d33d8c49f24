#include "model/motion_file.h"

#include <cstring>

#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "model/bone_setup.h"
#include "model/key_storage.h"
#include "model/model_file.h"
#include "model/model_file_reader.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/node_anim.h"
#include "model/stored_values.h"

namespace {

constexpr uint32_t kInfoBytes = 140;
constexpr uint32_t kNameBytes = 64;

class MotionReader : public ChunkReader {
public:
  MotionReader(ModelNode* root, CSafeFile* file) : ChunkReader(file), root_(root) {}

  int Read();

private:
  bool ReadChunk(uint32_t tag);
  bool ReadInfo();
  void Bind(ModelNode* node);
  void FinishNode(bool last);

  ModelNode* root_;
  ModelNode* current_ = nullptr;
  Mat44 info_matrix_ = {};
  uint32_t info_flags_ = 0;
  Mat44 pose_ = {};  // the current node's pose before this motion
  bool baked_given_ = false;
  // The nodes the INFO chunks bound, an empty entry for each that bound
  // none: they keep their baked matrices at the end.
  ModelNode** bound_ = nullptr;
  int bound_count_ = 0;
  TempBlock own_table_;
};

int MotionReader::Read() {
  bound_ = TakeNodeTable(own_table_);
  // Without the list every node would lose its baked matrices.
  if (bound_ == nullptr) return 1;
  uint32_t tag = 0;
  bool damaged = false;
  while (NextChunk(&tag, &damaged) && !damaged && ReadChunk(tag)) {
  }
  FinishNode(true);
  ReleaseModelMotions(root_, bound_, bound_count_);
  return 1;
}

bool MotionReader::ReadChunk(uint32_t tag) {
  if (tag == ChunkTag("INFO")) return ReadInfo();
  ModelNode* node = current_;
  if (node == nullptr) return SkipChunk();
  switch (tag) {
    case ChunkTag("KAN4"):
    case ChunkTag("KAN5"):
    case ChunkTag("KAN6"):
    case ChunkTag("KAN7"): {
      const KeyAnimRead read = ReadKeyAnimationChunk(*this, tag, node, true);
      if (read == KeyAnimRead::kFailed) return false;
      if ((info_flags_ & kAttrKeyAnimated) != 0) {
        node->m_attr |= kAttrKeyAnimated;
        ReleaseBakedMotion(node);
      }
      if (read == KeyAnimRead::kRead) {
        // An animation that never moves the node is not kept.
        if (KeyTracksAreStill(node->m_anim)) {
          DropNodeAnim(node);
          node->m_attr &= ~kAttrKeyAnimated;
        } else {
          CollapseConstantTracks(node->m_anim);
        }
      }
      return true;
    }
    case ChunkTag("MANI"):
    case ChunkTag("MAN2"):
      if ((node->m_attr & kAttrKeyAnimated) != 0) return SkipChunk();
      baked_given_ = true;
      return ReadBakedMatrixChunk(*this, tag, node);
    case ChunkTag("PLUG"):
    case ChunkTag("PLU2"):
    case ChunkTag("PLG2"):
    case ChunkTag("PLU3"): return ReadPlugChunk(*this, tag, node, "c->m_plugdata[g]", true);
    default: return SkipChunk();
  }
}

bool MotionReader::ReadInfo() {
  uint8_t b[kInfoBytes];
  if (!Bytes(b, kInfoBytes)) return false;
  FinishNode(false);
  // One entry per INFO; a file naming more nodes than a model may hold is
  // damaged.
  if (bound_count_ >= kModelFileNodes) return false;
  char name[kNameBytes + 1] = {};
  std::memcpy(name, b, kNameBytes);
  ModelNode* node = std::strcmp(name, "root") == 0 ? nullptr : FindModelNode(root_, name, 0);
  bound_[bound_count_++] = node;
  current_ = node;
  baked_given_ = false;
  for (int i = 0; i < 16; ++i) info_matrix_.m[i] = LoadF32(b + kNameBytes + 4 * i);
  info_flags_ = LoadLe32(b + 128);
  if (node != nullptr) Bind(node);
  return true;
}

void MotionReader::Bind(ModelNode* node) {
  CopyCut(node->m_motfile, FileKey());
  for (int g = 0; g < kPlugSlots; ++g) {
    MemFree(node->m_plugdata[g]);
    node->m_plugdata[g] = nullptr;
    node->m_plugtag[g] = 0;
  }
  // The pose the node shows now, for the blend into the new motion.
  pose_ = node->m_local;
  NodeAnimatedLocal(node, node->m_time, false, &pose_);
  MemFree(node->m_fixmat);
  node->m_fixmat = nullptr;
  node->m_attr &= ~kAttrKeyAnimated;
}

void MotionReader::FinishNode(bool last) {
  ModelNode* node = current_;
  if (node == nullptr) return;
  // Baked matrices of an earlier motion that this one does not replace go,
  // except on the file's last node.
  if (!last && !baked_given_ && node->m_numanimat > 0) {
    ReleaseBakedMotion(node);
    node->m_local = info_matrix_;
  }
  MeasureBoneLength(node);
  // The capture dropped the fixed matrices; the pose before the motion
  // goes into a fresh set, where a blend from the one in progress finds it
  // as its last matrix.
  if (node->m_numanimat > 0) {
    if (node->m_fixmat == nullptr)
      node->m_fixmat = static_cast<Mat44*>(MemAlloc(kFixedMatrices * sizeof(Mat44), "senimat"));
    if (node->m_fixmat != nullptr)
      for (int i = 0; i < kFixedMatrices; ++i) node->m_fixmat[i] = pose_;
  }
}

}  // namespace

int ReadMotionFile(ModelNode* root, CSafeFile* file, int32_t, int32_t, int32_t) {
  if (root == nullptr || file == nullptr || file->IsOpen() == 0) return 1;
  MotionReader reader(root, file);
  return reader.Read();
}

int CNLM_OnM(ModelNode* node, const char* name, int32_t, int32_t, int32_t loadIntoMemory, int32_t) {
  if (node == nullptr) return 0;
  ModelFileSource source;
  if (!source.Open(name, loadIntoMemory != 0, "CNLM_OnM")) return 0;
  ReadMotionFile(node, &source.File(), 0, 0, 0);
  return 1;
}
