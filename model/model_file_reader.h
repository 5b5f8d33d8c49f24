// The state of one model-file read and the chunk body access every chunk
// reader goes through: each read is checked against the bytes left in the
// current chunk, so a damaged size or count fails the read instead of
// reaching into the next chunk or past the file.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class CSafeFile;
struct ModelNode;
struct NodeAnim;

// Packed blocks of split data unpack to this many bytes each.
constexpr uint32_t kSplitBlockBytes = 262144;

// A block from the back of the arena for the length of a chunk.
class TempBlock {
public:
  TempBlock() = default;
  ~TempBlock();
  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  // Null when bytes is 0, above the arena's limit or not to be had.
  uint8_t* Take(uint64_t bytes, const char* tag);
  uint8_t* Get() const { return block_; }

private:
  uint8_t* block_ = nullptr;
};

// Access to the body of the current chunk of a model or motion file.
class ChunkReader {
public:
  explicit ChunkReader(CSafeFile* file) : file_(file) {}

  uint32_t Left() const;
  bool Bytes(void* dest, uint64_t bytes);
  bool Skip(uint64_t bytes);
  bool U32(uint32_t* v);
  bool I32(int32_t* v);
  bool F32(float* v);
  bool Floats(float* v, int n);
  bool Vec(Vec4* v) { return Floats(&v->x, 4); }
  // A packed block that unpacks to exactly `bytes` bytes.
  bool Packed(void* dest, uint64_t bytes);
  bool SkipPacked();
  // `bytes` bytes stored as packed blocks of kSplitBlockBytes each (one
  // block when shorter, also for 0).
  bool Split(uint8_t* dest, uint64_t bytes);
  // Moves to the end of the chunk's body.
  bool SkipChunk();

protected:
  // Reads the next chunk header: false at the end of the file; *damaged
  // when the file ends inside a header or the body would pass the file's
  // end (unless the chunk is header-only). Sets the body's end.
  bool NextChunk(uint32_t* tag, bool* damaged);
  // The file's name key (its lower-case name part).
  const char* FileKey() const;

  CSafeFile* file_;
  int64_t chunk_end_ = 0;
};

// The chunk bodies model and motion files share. Each reads exactly its
// layout from the current chunk and fails, leaving nothing half-made, when
// the chunk cannot give it.

// KAN4 to KAN7 into the five tracks and option bytes of the animation.
// With dropSingleColourKeys, a KAN4 colour track (3 or 4) of exactly one
// key is left empty.
bool ReadKeyTracks(ChunkReader& in, uint32_t tag, NodeAnim* anim, bool dropSingleColourKeys);
enum class KeyAnimRead { kFailed, kShared, kRead };
// A key-animation chunk of the node: its old animation is dropped, then the
// one shared under the node's motion-file key is taken (the body skipped),
// or a new one is read and registered there.
KeyAnimRead ReadKeyAnimationChunk(ChunkReader& in, uint32_t tag, ModelNode* node, bool dropSingleColourKeys);
// Every one of the five tracks holds at most one key.
bool KeyTracksAreStill(const NodeAnim* anim);
// MANI and MAN2: the node's baked matrices are released, then shared ones
// taken (the body skipped) or new ones read and registered.
bool ReadBakedMatrixChunk(ChunkReader& in, uint32_t tag, ModelNode* node);
// PLUG, PLU2, PLG2 and PLU3 into the node's 16 slots; new blocks get the
// allocation tag. With clearAbsent, a slot marked absent loses its block
// and tag; otherwise it keeps them.
bool ReadPlugChunk(ChunkReader& in, uint32_t tag, ModelNode* node, const char* blockTag, bool clearAbsent);

// The table of node pointers a read keeps (kModelFileNodes entries): in the
// file layer's model scratch block when there is one, else in `own`.
ModelNode** TakeNodeTable(TempBlock& own);

class It3Reader : public ChunkReader {
public:
  It3Reader(ModelNode* root, CSafeFile* file, uint32_t meshFlags, int32_t bufferOption, int32_t textureOption1,
            int32_t textureOption2);
  ~It3Reader();
  It3Reader(const It3Reader&) = delete;
  It3Reader& operator=(const It3Reader&) = delete;

  int Read();

private:
  bool ReadChunk(uint32_t tag);
  bool ReadInfo();
  void FinishNode(ModelNode* node);
  void Link();
  void ReleaseAll();

  // Chunk readers by kind, each in the file that builds that data.
  bool ReadChildNames();
  bool ReadIk(uint32_t tag);
  bool ReadColTree();
  bool ReadTexture();
  bool ReadBones(uint32_t tag);
  bool ReadMaterials(uint32_t tag);
  bool ReadVertexPacks(uint32_t tag);
  bool ReadPackBodies(uint32_t tag, ModelNode* node);
  bool ReadKeyAnimation(uint32_t tag);

  ModelNode* root_;
  uint32_t mesh_flags_;
  int32_t buffer_option_;
  int32_t texture_option1_;
  int32_t texture_option2_;

  ModelNode** table_ = nullptr;
  int count_ = 0;
  ModelNode* current_ = nullptr;
  bool started_ = false;
  bool bounds_given_ = false;
  uint8_t* bone_scratch_ = nullptr;  // where packed bone records unpack
  uint32_t bone_scratch_bytes_ = 0;
  TempBlock own_table_;
};

// Chunk tags are compared as little-endian words.
constexpr uint32_t ChunkTag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
