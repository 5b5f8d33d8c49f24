/*
 * Turns a chunked model file into a tree of ModelNode. Read takes one tagged chunk after another;
 * an INFO chunk makes the next node current, and the chunks after it fill that node until the next
 * INFO or the end of the file finishes it. The nodes stay in a flat table, with their children
 * known by name only, until Link joins them after the last chunk. ChunkReader underneath holds
 * stored lengths against the current chunk's end, and a failed chunk makes Read release the nodes
 * made so far. The node table may lie in the file layer's scratch block, and loaded texture slots
 * go into one program-wide list.
 */
#include "model/model_file.h"

#include <cstring>

#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "graphics/texture/tex_mgr.h"
#include "model/col_tree.h"
#include "model/ik.h"
#include "model/key_storage.h"
#include "model/mesh_data/vertex_pack.h"
#include "model/mesh_prep.h"
#include "model/model_file_reader.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/node_kinds.h"
#include "model/stored_values.h"

namespace {

// Where the reader keeps its node table in the model scratch block, and
// where packed bone records unpack. Packed reads from disk stage their
// input in the file layer's pack buffer, so nothing of the reader's lies
// there.
constexpr uint32_t kTableAt = 65536;
constexpr uint32_t kBoneScratchAt = 262144;
// Well below what 32 bits hold, so a size checked against it can be cast to uint32_t without loss.
constexpr uint64_t kLargestBlock = 1000000000;

LoadedTextureList g_loadedTextures = {};

// A stored name of `bytes` bytes into a field, cut to leave its terminator.
template <size_t N>
void TakeName(char (&dst)[N], const uint8_t* src, size_t bytes) {
  // The buffer starts zeroed and takes at most 255 bytes, so a stored name that fills its field
  // without a terminator still ends before CopyCut reads it.
  char text[256] = {};
  std::memcpy(text, src, bytes < sizeof(text) - 1 ? bytes : sizeof(text) - 1);
  CopyCut(dst, text);
}

}  // namespace

LoadedTextureList& GetLoadedTextureList() { return g_loadedTextures; }

// ---- temporary blocks ----

TempBlock::~TempBlock() { MemFree(block_); }

// The previous block is freed first, so a pointer from an earlier Take is dead after the next one,
// even when that one fails. The TempBlock keeps ownership; callers must not free the result.
uint8_t* TempBlock::Take(uint64_t bytes, const char* tag) {
  MemFree(block_);
  block_ = nullptr;
  if (bytes == 0 || bytes > kLargestBlock) return nullptr;
  block_ = static_cast<uint8_t*>(MemAllocBack(static_cast<uint32_t>(bytes), tag));
  return block_;
}

// ---- chunk body access ----

uint32_t ChunkReader::Left() const {
  // Signed 64-bit, so a position past the chunk's end comes out negative and counts as nothing
  // left instead of wrapping to a huge size.
  const int64_t left = chunk_end_ - file_->Tell();
  return left <= 0 ? 0 : left >= int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(left);
}

// The length is tested before the file is touched, so a request too large for the chunk leaves the
// position where it was. A short read from the file also fails.
bool ChunkReader::Bytes(void* dest, uint64_t bytes) {
  if (bytes > Left()) return false;
  return bytes == 0 || file_->Read(dest, 1, static_cast<uint32_t>(bytes)) == bytes;
}

bool ChunkReader::Skip(uint64_t bytes) {
  if (bytes > Left()) return false;
  return bytes == 0 || file_->Seek(static_cast<int32_t>(bytes), 1) >= 0;
}

bool ChunkReader::U32(uint32_t* v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  *v = LoadLe32(b);
  return true;
}

bool ChunkReader::I32(int32_t* v) {
  uint32_t u = 0;
  if (!U32(&u)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}

bool ChunkReader::F32(float* v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  *v = LoadF32(b);
  return true;
}

bool ChunkReader::Floats(float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!F32(&v[i])) return false;
  return true;
}

// Reads one packed block of exactly `bytes` unpacked bytes. The two header words are only peeked
// at and then sought back over, because ReadPacked starts at the length word. A null destination
// is meant for zero bytes only; such an empty block still has its header in the file and must be
// consumed.
bool ChunkReader::Packed(void* dest, uint64_t bytes) {
  uint8_t head[8];
  if (!Bytes(head, 8) || file_->Seek(-8, 1) < 0) return false;
  // The stored length, then the stream, whose first word is its unpacked size.
  const uint32_t packed = LoadLe32(head);
  const uint32_t unpacked = LoadLe32(head + 4);
  if (packed < 8 || packed > Left() - 4 || unpacked != bytes) return false;
  const int32_t start = file_->Tell();
  uint8_t none = 0;
  const uint32_t got = file_->ReadPacked(dest != nullptr ? dest : &none, static_cast<uint32_t>(bytes));
  // The length word does not count itself: a block at 100 with a stored length of 60 must leave
  // the file at 164. Any other position means that stream and length disagree, and the following
  // reads would be out of step.
  return got == bytes && int64_t{file_->Tell()} == int64_t{start} + 4 + packed;
}

bool ChunkReader::SkipPacked() {
  uint32_t packed = 0;
  return U32(&packed) && Skip(packed);
}

// Large data is stored as consecutive packed blocks of kSplitBlockBytes, the last one shorter. One
// byte more than kSplitBlockBytes makes two blocks, so at least 24 bytes must be left in the
// chunk. Zero bytes still read one empty block, which is why the loop tests at its end.
bool ChunkReader::Split(uint8_t* dest, uint64_t bytes) {
  // Each block takes at least its length word and the stream's two header
  // words: a length no chunk could hold is refused before anything is read.
  const uint64_t blocks = bytes == 0 ? 1 : (bytes + kSplitBlockBytes - 1) / kSplitBlockBytes;
  if (blocks * 12 > Left()) return false;
  uint64_t done = 0;
  do {
    const uint64_t piece = bytes - done < kSplitBlockBytes ? bytes - done : kSplitBlockBytes;
    if (!Packed(dest != nullptr ? dest + done : nullptr, piece)) return false;
    done += piece;
  } while (done < bytes);
  return true;
}

// Seeks to an absolute position, so it works from wherever in the body reading stopped.
bool ChunkReader::SkipChunk() { return file_->Seek(static_cast<int32_t>(chunk_end_), 0) >= 0; }

// ---- the reading loop ----

ModelNode** TakeNodeTable(TempBlock& own) {
  // The scratch block is shared, so while one reader is using its table there, a second one would
  // overwrite it. Only without a scratch block does the table belong to `own`, and it then lives
  // as long as that does.
  uint8_t* scratch = GetFileSystemState().model_scratch;
  constexpr uint32_t table_bytes = kModelFileNodes * sizeof(ModelNode*);
  static_assert(kTableAt + table_bytes <= kBoneScratchAt, "the node table stays below the bone records");
  if (scratch != nullptr) return reinterpret_cast<ModelNode**>(scratch + kTableAt);
  return reinterpret_cast<ModelNode**>(own.Take(table_bytes, "loadtable"));
}

// False means the file ended exactly between two chunks. A header of 1 to 7 bytes returns true
// with `damaged` set, so the caller can tell a cut file from a finished one.
bool ChunkReader::NextChunk(uint32_t* tag, bool* damaged) {
  *damaged = false;
  uint8_t head[8] = {};
  const uint32_t got = file_->Read(head, 1, 8);
  if (got == 0) return false;
  *tag = LoadLe32(head);
  chunk_end_ = int64_t{file_->Tell()} + LoadLe32(head + 4);
  // The length of these three tags is not held against the file size, since ReadChunk takes no
  // body for them: the next header is read right behind theirs.
  const bool header_only = *tag == ChunkTag("KANI") || *tag == ChunkTag("KAN2") || *tag == ChunkTag("KAN3");
  *damaged = got < 8 || (!header_only && chunk_end_ > int64_t{file_->GetSize()});
  return true;
}

const char* ChunkReader::FileKey() const { return file_->name; }

It3Reader::It3Reader(ModelNode* root, CSafeFile* file, uint32_t meshFlags, int32_t bufferOption,
                     int32_t textureOption1, int32_t textureOption2)
    : ChunkReader(file),
      root_(root),
      mesh_flags_(meshFlags),
      buffer_option_(bufferOption),
      texture_option1_(textureOption1),
      texture_option2_(textureOption2) {
  // The node table and the bone records use the model scratch block when
  // the file layer has one.
  table_ = TakeNodeTable(own_table_);
  if (uint8_t* scratch = GetFileSystemState().model_scratch) {
    bone_scratch_ = scratch + kBoneScratchAt;
    bone_scratch_bytes_ = kModelScratchBytes - kBoneScratchAt;
  }
}

It3Reader::~It3Reader() = default;

// The root must be an initialised node: the first INFO chunk fills it without clearing it. It
// stays the caller's; when a chunk fails its contents are released but the node itself is not
// freed.
int ReadIt3Model(ModelNode* root, CSafeFile* file, uint32_t meshFlags, int32_t bufferOption, int32_t textureOption1,
                 int32_t textureOption2) {
  if (root == nullptr || file == nullptr || file->IsOpen() == 0) return 0;
  It3Reader reader(root, file, meshFlags, bufferOption, textureOption1, textureOption2);
  return reader.Read();
}

int It3Reader::Read() {
  if (table_ == nullptr) return 0;
  table_[0] = root_;
  count_ = 1;
  current_ = root_;
  started_ = false;
  bounds_given_ = false;

  uint32_t tag = 0;
  bool damaged = false;
  // Nothing seeks to the chunk's end after ReadChunk, so each handler must consume its body
  // exactly, or the next header is read from leftover bytes. A full table refuses any further
  // chunk, not only INFO, so ReadInfo can add its node without testing the count.
  while (NextChunk(&tag, &damaged)) {
    // A file cut inside a header or a body is damaged.
    if (damaged || count_ - 1 >= kModelFileNodes - 1 || !ReadChunk(tag)) {
      ReleaseAll();
      return 0;
    }
  }
  // Each INFO finishes the node before it; the last node has no INFO after it and is finished
  // here. A file without chunks gets this far too and succeeds with the root as it was.
  FinishNode(current_);
  Link();
  return 1;
}

bool It3Reader::ReadChunk(uint32_t tag) {
  ModelNode* node = current_;
  switch (tag) {
    case ChunkTag("INFO"): return ReadInfo();
    case ChunkTag("INFS"): {
      node->m_state = 0;
      return Skip(12);
    }
    case ChunkTag("INFZ"): {
      uint32_t state = 0;
      if (!Skip(12) || !U32(&state)) return false;
      node->m_state = state;
      return true;
    }
    case ChunkTag("RTYP"):
    // The longer form has one more byte ahead of the second value, which moves it from offset 4 to
    // 5.
    case ChunkTag("RTY2"): {
      uint8_t b[17];
      const bool second = tag == ChunkTag("RTY2");
      if (!Bytes(b, second ? 17 : 16)) return false;
      node->m_group = b[0];
      node->m_rtype2 = second ? b[5] : b[4];
      return true;
    }
    case ChunkTag("BBOX"): {
      if (!Vec(&node->m_bbox[0]) || !Vec(&node->m_bbox[1]) || !Vec(&node->m_bsphere)) return false;
      bounds_given_ = true;
      return true;
    }
    case ChunkTag("CAME"): {
      uint8_t b[5];
      if (!Bytes(b, 5)) return false;
      node->m_iscamera = b[0];
      std::memcpy(node->m_camparam, b + 1, 4);
      return true;
    }
    case ChunkTag("LIGT"):
    case ChunkTag("LIG2"):
    case ChunkTag("LIG3"): {
      uint8_t kind = 0;
      if (!Vec(&node->m_lightcolor) || !Bytes(&kind, 1)) return false;
      node->m_lightkind = kind;
      node->m_lightpower = 1.0f;
      // Defaults for the two shorter forms, with the last parameter taken from the colour's w.
      // LIGT ends here with power 1, LIG2 adds a power, and LIG3 then replaces all four
      // parameters.
      node->m_lightparam = {0.0f, 45.0f, 0.0f, node->m_lightcolor.w};
      if (tag != ChunkTag("LIGT") && !F32(&node->m_lightpower)) return false;
      return tag != ChunkTag("LIG3") || Vec(&node->m_lightparam);
    }
    case ChunkTag("ALTT"): {
      uint32_t ref = 0;
      if (!U32(&ref)) return false;
      // An out-of-range reference is dropped, not clamped: 300 becomes 0, not 255.
      node->m_alpharef = ref > 255 ? 0 : ref;
      return true;
    }
    case ChunkTag("ZFNK"): return U32(&node->m_zfunc);
    case ChunkTag("CDLO"): {
      constexpr uint32_t kCdlBytes = 6144;
      // A second such chunk for the same node replaces the first table, so the old one is freed
      // here.
      MemFree(node->m_cdl);
      node->m_cdl = static_cast<uint8_t*>(MemAlloc(kCdlBytes, "CDL"));
      return node->m_cdl != nullptr && Bytes(node->m_cdl, kCdlBytes);
    }
    case ChunkTag("CHID"): return ReadChildNames();
    case ChunkTag("IKNG"):
    case ChunkTag("IKPW"): return ReadIk(tag);
    case ChunkTag("ATRE"): return ReadColTree();
    case ChunkTag("PLUG"):
    case ChunkTag("PLU2"):
    case ChunkTag("PLG2"):
    case ChunkTag("PLU3"): return ReadPlugChunk(*this, tag, node, "->m_plugdata[g]", false);
    case ChunkTag("TEXI"): return ReadTexture();
    case ChunkTag("BONE"):
    case ChunkTag("BON2"):
    case ChunkTag("BON3"): return ReadBones(tag);
    case ChunkTag("MANI"):
    case ChunkTag("MAN2"): return IsCameraNode(node) == 1 ? SkipChunk() : ReadBakedMatrixChunk(*this, tag, node);
    case ChunkTag("MATE"):
    case ChunkTag("MAT2"):
    case ChunkTag("MAT3"):
    case ChunkTag("MAT4"):
    case ChunkTag("MAT5"): return ReadMaterials(tag);
    case ChunkTag("VPAC"):
    case ChunkTag("VPA2"):
    case ChunkTag("VPA4"):
    case ChunkTag("VPA5"):
    case ChunkTag("VPA6"):
    case ChunkTag("VPA7"):
    case ChunkTag("VPA8"):
    case ChunkTag("VPA9"): return ReadVertexPacks(tag);
    case ChunkTag("KANI"):
    case ChunkTag("KAN2"):
    case ChunkTag("KAN3"): return true;
    case ChunkTag("KAN4"):
    case ChunkTag("KAN5"):
    case ChunkTag("KAN6"):
    case ChunkTag("KAN7"): return ReadKeyAnimation(tag);
    // Unknown tags are passed over by their stored length, so a file with further chunk kinds
    // still loads.
    default: return SkipChunk();
  }
}

bool It3Reader::ReadInfo() {
  constexpr uint32_t kInfoBytes = 140;
  uint8_t b[kInfoBytes];
  if (!Bytes(b, kInfoBytes)) return false;
  // The first INFO describes the root, which the caller already supplied. Each later one finishes
  // the current node and starts a new one, entered in the table at once so that ReleaseAll reaches
  // it if a later chunk fails.
  if (started_) {
    FinishNode(current_);
    auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "tmp[i]"));
    if (node == nullptr) return false;
    std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
    InitModelNode(node);
    table_[count_++] = node;
    current_ = node;
  }
  started_ = true;
  ModelNode* node = current_;
  TakeName(node->m_name, b, 64);
  // The 140 bytes are a 64-byte name, sixteen matrix floats from 64, then attributes at 128, a
  // float at 132 and the pass at 136.
  for (int i = 0; i < 16; ++i) node->m_local.m[i] = LoadF32(b + 64 + 4 * i);
  node->m_attr = LoadLe32(b + 128);
  node->m_hdrparam = LoadF32(b + 132);
  node->m_pass = LoadLe32(b + 136);
  CopyCut(node->m_file, FileKey());
  CopyCut(node->m_motfile, FileKey());
  if (node->m_fixmat != nullptr)
    for (int i = 0; i < kFixedMatrices; ++i) node->m_fixmat[i] = node->m_local;
  bounds_given_ = false;
  return true;
}

bool It3Reader::ReadChildNames() {
  ModelNode* node = current_;
  uint32_t stored = 0;
  if (!Skip(64) || !U32(&stored)) return false;
  // The count is a signed byte; more children than a node may have is
  // damage, as are records the chunk does not hold.
  const auto n = static_cast<int8_t>(stored & 0xFF);
  constexpr uint32_t kRecordBytes = 64;
  // Only the low byte of the stored word counts: 0x103 gives 3 children, while 0x80 reads as -128
  // and is refused.
  if (n < 0 || n > kMaxChildren || uint64_t{kRecordBytes} * static_cast<uint32_t>(n) > Left()) return false;
  if (n > 0) {
    ResizeChildList(node, static_cast<uint8_t>(n), 1);
    // ResizeChildList is judged by what it left in the node, so a failed allocation is caught here
    // before the loop writes through the arrays.
    if (node->m_childcap < n || node->m_childname == nullptr || node->m_child == nullptr) return false;
  }
  node->m_numchild = n;
  for (int i = 0; i < n; ++i) {
    uint8_t record[kRecordBytes];
    if (!Bytes(record, kRecordBytes)) return false;
    std::memcpy(node->m_childname[i], record, kChildNameBytes);
    node->m_childname[i][kChildNameBytes - 1] = '\0';
    // The pointers stay null until Link, when all nodes of the file exist. ReleaseAll relies on
    // this: it releases each table entry by itself.
    node->m_child[i] = nullptr;
  }
  return true;
}

bool It3Reader::ReadIk(uint32_t tag) {
  ModelNode* node = current_;
  // Both chunk kinds fill different fields of one record, so whichever comes first creates it with
  // default joint limits and their order does not matter.
  if (node->m_ik == nullptr) {
    node->m_ik = static_cast<IkRecord*>(MemAlloc(sizeof(IkRecord), "loadik"));
    if (node->m_ik == nullptr) return false;
    InitIkJointLimits(node->m_ik);
  }
  IkRecord* ik = node->m_ik;
  if (tag == ChunkTag("IKNG")) return Vec(&ik->minAngle) && Vec(&ik->maxAngle);
  return F32(&ik->pull) && F32(&ik->gain) && F32(&ik->damping) && F32(&ik->swingLimit) && F32(&ik->reserved);
}

bool It3Reader::ReadColTree() {
  ModelNode* node = current_;
  uint32_t items = 0, nodes = 0, indices = 0;
  if (!U32(&items) || !U32(&nodes) || !U32(&indices)) return false;
  // Products and sum are taken in 64 bits, so large 32-bit counts cannot wrap to a small total and
  // slip under the limit.
  const uint64_t item_bytes = uint64_t{items} * kTreeItemBytes;
  const uint64_t node_bytes = uint64_t{nodes} * kTreeNodeBytes;
  const uint64_t index_bytes = uint64_t{indices} * 2;
  const uint64_t total = item_bytes + node_bytes + index_bytes;
  if (total > kLargestBlock) return false;

  FreeNodeColTree(node);
  auto* tree = static_cast<CVPITRoot*>(MemAlloc(sizeof(CVPITRoot), "VPITree"));
  if (tree == nullptr) return false;
  InitColTree(tree);
  // From here the tree belongs to the node; the failure returns below leave it attached and do not
  // free it.
  node->m_coltree = tree;
  uint8_t* storage = nullptr;
  if (total > 0) {
    storage = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total), "CVPTree"));
    if (storage == nullptr) return false;
  }
  // All three arrays share one allocation that starts at `items`, so only that pointer may be
  // freed. With all counts zero the storage is null, yet three empty packed blocks are still read
  // from the file.
  tree->items = reinterpret_cast<CVPTreeItem*>(storage);
  tree->nodes = reinterpret_cast<CVPTreeNode*>(storage + item_bytes);
  tree->index = reinterpret_cast<uint16_t*>(storage + item_bytes + node_bytes);
  if (!Packed(storage, item_bytes) || !Packed(storage + item_bytes, node_bytes) ||
      !Packed(storage + item_bytes + node_bytes, index_bytes)) {
    tree->nodeCount = 0;  // nothing trustworthy to clear in the nodes
    return false;
  }
  tree->itemCount = static_cast<int32_t>(items);
  tree->nodeCount = static_cast<int32_t>(nodes);
  tree->indexCount = static_cast<int32_t>(indices);
  NativeColTree(tree);
  return ColTreeIsSound(tree);
}

// Reads the plug slots in two layouts. PLUG and PLU2 store flag, size, block and tag slot by slot;
// PLG2 and PLU3 store all flags first, then size, tag and block for each used slot. An absent slot
// keeps what it had unless clearAbsent is set.
bool ReadPlugChunk(ChunkReader& in, uint32_t tag, ModelNode* node, const char* blockTag, bool clearAbsent) {
  const bool packed = tag == ChunkTag("PLU2") || tag == ChunkTag("PLU3");
  const bool present_first = tag == ChunkTag("PLG2") || tag == ChunkTag("PLU3");
  uint32_t present[kPlugSlots] = {};
  if (present_first)
    for (uint32_t& p : present)
      if (!in.U32(&p)) return false;

  for (int g = 0; g < kPlugSlots; ++g) {
    if (!present_first && !in.U32(&present[g])) return false;
    if (present[g] == 0) {
      if (clearAbsent) {
        MemFree(node->m_plugdata[g]);
        node->m_plugdata[g] = nullptr;
        node->m_plugtag[g] = 0;
      }
      continue;
    }
    uint32_t size = 0;
    uint32_t plug_tag = 0;
    if (!in.U32(&size)) return false;
    if (present_first && !in.U32(&plug_tag)) return false;
    // A block begins with its own size word, which may not claim more than
    // the block holds.
    if (size < 4 || (!packed && size > in.Left())) return false;
    auto* block = static_cast<uint8_t*>(MemAlloc(size, blockTag));
    if (block == nullptr) return false;
    const bool read = packed ? in.Packed(block, size) : in.Bytes(block, size);
    // The order of these tests matters: the size word is looked at only once the block is filled,
    // and in the slot-by-slot layout the tag follows the block in the file, so it can only be read
    // now.
    if (!read || LoadLe32(block) > size || (!present_first && !in.U32(&plug_tag))) {
      MemFree(block);
      return false;
    }
    // The old block goes only after the new one has been read and checked, so a failure leaves the
    // slot with its earlier, intact block.
    MemFree(node->m_plugdata[g]);
    node->m_plugdata[g] = block;
    node->m_plugtag[g] = plug_tag;
  }
  return true;
}

bool It3Reader::ReadTexture() {
  constexpr uint32_t kNameBytes = 36;
  uint8_t stored[kNameBytes];
  if (!Bytes(stored, kNameBytes)) return false;
  char name[kNameBytes];
  std::memcpy(name, stored, kNameBytes);
  name[kNameBytes - 1] = '\0';
  // Beyond the list's room a texture is not loaded at all: a reference the
  // loader could not list would never be dropped.
  LoadedTextureList& list = g_loadedTextures;
  if (g_texMgr != nullptr && list.count < kLoadedTextureSlots) {
    int32_t consumed = 0;
    // A texture that fails to load does not fail the model: a negative slot is just not listed.
    const int32_t slot = g_texMgr->LoadEx(name, 0, file_, &consumed, texture_option1_, texture_option2_);
    if (slot >= 0) list.slot[list.count++] = slot;
  }
  // The texture's data is the rest of the body, read or not.
  return SkipChunk();
}

// Runs once all chunks of the node are in, because the material check needs both packs and
// materials, whichever came first. With two materials, a pack naming material 2 is set to -1.
void It3Reader::FinishNode(ModelNode* node) {
  // A pack that names no material of the node draws with none.
  if (node->m_vpack != nullptr && node->m_material != nullptr) {
    for (int i = 0; i < node->m_numvpack; ++i)
      if (node->m_vpack[i].material >= node->m_nummaterial) node->m_vpack[i].material = -1;
  }
  PrepareModelBuffers(node, 0, 0, buffer_option_);
  BuildCollisionTriangles(node, mesh_flags_);
  if (node->m_anim != nullptr && IsCameraNode(node) == 0) CollapseConstantTracks(node->m_anim);
}

void It3Reader::Link() {
  // A child is the first node of its name not yet claimed; never the root,
  // the parent itself or one of its ancestors, so the tree stays a tree.
  for (int p = 0; p < count_; ++p) {
    ModelNode* parent = table_[p];
    // Counts the children found so far and is also the next free place in the list: of three names
    // whose second matches nothing, the third child lands in slot 1 and the count becomes 2.
    int kept = 0;
    for (int j = 0; j < parent->m_numchild; ++j) {
      const char* wanted = parent->m_childname[j];
      ModelNode* found = nullptr;
      for (int k = 1; k < count_ && found == nullptr; ++k) {
        ModelNode* candidate = table_[k];
        if (candidate->m_parent != nullptr || std::strcmp(candidate->m_name, wanted) != 0) continue;
        bool ancestor = false;
        // The climb starts at the parent itself, so a node naming itself is refused too. If A has
        // claimed B and B lists A, A is found above B and is not taken, which also keeps this
        // climb finite.
        for (ModelNode* up = parent; up != nullptr && !ancestor; up = up->m_parent) ancestor = up == candidate;
        if (!ancestor) found = candidate;
      }
      // Names that match nothing leave no gap in the list.
      if (found == nullptr) continue;
      found->m_parent = parent;
      parent->m_child[kept++] = found;
    }
    parent->m_numchild = static_cast<int8_t>(kept);
  }
  // A node no parent claimed goes, with the nodes it claimed.
  int orphans = 0;
  for (int k = 1; k < count_; ++k)
    if (table_[k]->m_parent == nullptr) table_[orphans++] = table_[k];
  // Orphans are gathered before any is released, since releasing one also frees nodes below it
  // whose m_parent the gathering loop may still have to read. Gathering overwrites the table from
  // slot 0, the root's, so the table no longer lists the nodes afterwards.
  for (int k = 0; k < orphans; ++k) {
    ReleaseModel(table_[k], 0);
    MemFree(table_[k]);
  }
}

// Meant for a failure before Link, while no node points to another; after linking, a child would
// be released both through its parent and from the table.
void It3Reader::ReleaseAll() {
  for (int k = 1; k < count_; ++k) {
    ReleaseModel(table_[k], 0);
    MemFree(table_[k]);
  }
  count_ = 0;
  ReleaseModel(root_, 0);
}

// Merges the boxes of the node's packs into one box and a sphere around it. A pack count of -1
// leaves the stored bounds untouched; the result is 1 either way.
int ComputeNodeBounds(ModelNode* node) {
  if (node->m_numvpack == -1) return 1;
  Vec4 lo = {999999.0f, 999999.0f, 999999.0f, 0.0f};
  Vec4 hi = {-999999.0f, -999999.0f, -999999.0f, 0.0f};
  const char* name = NameAfterPrefix(node->m_name);
  const bool special = name[0] == 'C' && (name[1] == 'S' || name[1] == 'A' || name[1] == 'T');
  for (int i = 0; node->m_vpack != nullptr && i < node->m_numvpack; ++i) {
    VertexPack* pack = &node->m_vpack[i];
    // Asks for sphere radii to be counted when the pack has one, the node is collision geometry,
    // or its name after the prefix starts with CS, CA or CT.
    const int radius = pack->sphere.w != 0.0f || (node->m_attr & kAttrCollisionGeometry) != 0 || special ? 1 : 0;
    if (ComputeVertexPackBounds(pack, Vec4{}, Vec4{}, radius) == 0) continue;
    lo = {lo.x < pack->boxMin.x ? lo.x : pack->boxMin.x, lo.y < pack->boxMin.y ? lo.y : pack->boxMin.y,
          lo.z < pack->boxMin.z ? lo.z : pack->boxMin.z, 0.0f};
    hi = {hi.x > pack->boxMax.x ? hi.x : pack->boxMax.x, hi.y > pack->boxMax.y ? hi.y : pack->boxMax.y,
          hi.z > pack->boxMax.z ? hi.z : pack->boxMax.z, 0.0f};
  }
  const Vec4 centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
  // The radius is half the box's diagonal: corners (0,0,0) and (2,4,4) give centre (1,2,2) and
  // radius 3. If no pack contributed, the starting values remain, with the low corner above the
  // high one.
  node->m_bsphere = {centre.x, centre.y, centre.z, lo.Dist3(hi) * 0.5f};
  node->m_bbox[0] = {lo.x, lo.y, lo.z, 1.0f};
  node->m_bbox[1] = {hi.x, hi.y, hi.z, 1.0f};
  return 1;
}
