// Material and vertex-pack chunks of the model file.
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "graphics/device/mesh_obj.h"
#include "model/material_file.h"
#include "model/mesh_prep.h"
#include "model/model_file.h"
#include "model/model_file_reader.h"
#include "model/model_node.h"
#include "model/node_kinds.h"
#include "model/pack_file.h"
#include "model/shared_tables.h"
#include "model/stored_values.h"

namespace {

// Builds a node's materials and its vertex packs with their index lists from their chunks,
// skipping the chunk when the node carries no mesh data. ReadVertexPacks first looks for a shared
// mesh by m_file and m_name; without a usable one it lets ReadPackBodies build the lists, adds a
// mesh object and registers them together. ReadPackBodies decodes the layouts of the VPA tags and
// hangs its results on the node as it goes. It does not undo them on failure: ReadVertexPacks
// frees the lists and returns the claimed table entry.
constexpr int32_t kMaxPacks = INT16_MAX;
// Bounds sizes that cannot be held against the bytes left, since packed data may unpack to more
// than the file holds. It also keeps the casts to 32-bit sizes from cutting anything off.
constexpr uint64_t kLargestBlock = 1000000000;

// Every index names a vertex of its pack.
bool IndicesInside(const VertexPackIndex* list, int32_t vertexCount) {
  // An empty list passes. A negative vertex count is taken as 0, so then no index passes; with 3
  // vertices, 0 to 2 pass and 3 fails.
  for (int32_t i = 0; i < list->count; ++i)
    if (IndexAt(list, i) >= static_cast<uint32_t>(vertexCount < 0 ? 0 : vertexCount)) return false;
  return true;
}

// Stored u16 indices widened into an own u32 array: from the back of the
// arena ("VPA5i") or, with `front`, an index list of the usual kind.
bool WidenIndices(VertexPackIndex* list, const uint8_t* stored, int32_t count, bool front) {
  // The old indices go first, so a count of 0 leaves the list released and still succeeds.
  ReleaseIndexRecord(list);
  if (count == 0) return true;
  uint32_t* out = nullptr;
  if (front) {
    if (AllocIndexList(list, count, 0) == 0) return false;
    out = static_cast<uint32_t*>(list->indices);
  } else {
    out = static_cast<uint32_t*>(MemAllocBack(static_cast<uint32_t>(count) * 4u, "VPA5i"));
    if (out == nullptr) return false;
    *list = {kIndexOwn32, count, out};
  }
  // The low byte comes first: stored bytes 05 01 give 0x0105, which is 261.
  for (int32_t i = 0; i < count; ++i) out[i] = LoadLe16(stored + 2 * i);
  return true;
}

}  // namespace

bool It3Reader::ReadMaterials(uint32_t tag) {
  ModelNode* node = current_;
  if (CarriesMeshData(node) == 0) return SkipChunk();
  uint32_t count = 0;
  uint32_t record_bytes = kMaterialRecordBytes;
  if (!U32(&count)) return false;
  const bool blocks = tag == ChunkTag("MAT5");
  // Only MAT5 states its own record size; the other forms use the fixed one.
  if (blocks && !U32(&record_bytes)) return false;
  const uint64_t bytes = uint64_t{count} * record_bytes;
  const bool packed = tag == ChunkTag("MAT2") || tag == ChunkTag("MAT4") || blocks;
  // The count has to fit the 16-bit m_nummaterial. Only plain data can be compared with the bytes
  // left.
  if (count > UINT16_MAX || bytes > kLargestBlock || (!packed && bytes > Left())) return false;

  TempBlock stored;
  if (bytes > 0 && stored.Take(bytes, "tmpmate") == nullptr) return false;
  if (packed ? !Packed(stored.Get(), bytes) : !Bytes(stored.Get(), bytes)) return false;

  const char* tags[] = {"0tmp[i]->m_material", "2tmp[i]->m_material", "3tmp[i]->m_material", "4tmp[i]->m_material",
                        "5tmp[i]->m_material"};
  // The chunk's tag affects nothing but the label of the allocation here.
  const char* array_tag = tags[tag == ChunkTag("MAT2")   ? 1
                               : tag == ChunkTag("MAT3") ? 2
                               : tag == ChunkTag("MAT4") ? 3
                               : blocks                  ? 4
                                                         : 0];
  // The old materials go only after the new records have been read, so a failed read leaves them
  // in place. A count of 0 ends here with the node cleared.
  MemFree(node->m_material);
  node->m_material = nullptr;
  node->m_nummaterial = 0;
  if (count == 0) return true;
  auto* materials = static_cast<ModelMaterial*>(MemAlloc(count * static_cast<uint32_t>(sizeof(ModelMaterial)), array_tag));
  if (materials == nullptr) return false;
  const bool old = tag == ChunkTag("MATE") || tag == ChunkTag("MAT2");
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = stored.Get() + uint64_t{i} * record_bytes;
    InitModelMaterial(&materials[i]);
    if (blocks)
      ReadMaterialBlock(&materials[i], record, record_bytes);
    else if (old)
      ConvertOldMaterialRecord(&materials[i], record);
    else
      ConvertMaterialRecord(&materials[i], record);
  }
  // The array is attached only when each entry has been initialised and converted.
  node->m_material = materials;
  node->m_nummaterial = static_cast<uint16_t>(count);
  return true;
}

bool It3Reader::ReadVertexPacks(uint32_t tag) {
  ModelNode* node = current_;
  if (CarriesMeshData(node) == 0) return SkipChunk();
  // A second mesh chunk of a node replaces the first.
  if (node->m_mesh != nullptr || node->m_vpack != nullptr) ReleaseNodeMesh(node);

  int free_index = -1;
  // A VPA8 mesh is looked up with flags 0 whatever the reader was given, but the test for own data
  // below still uses the reader's flags.
  const uint32_t flags = tag == ChunkTag("VPA8") ? 0 : mesh_flags_;
  const int hit = FindSharedMesh(node->m_file, node->m_name, &free_index, flags);
  const bool own = (mesh_flags_ & 2) != 0 && (node->m_attr & kAttrCollisionGeometry) != 0;
  // A node that needs data of its own reads the chunk even after a hit.
  if (hit >= 0 && !own) {
    const SharedMeshEntry* entry = SharedMeshAt(hit);
    node->m_mesh = entry->mesh;
    node->m_vpack = entry->packs;
    node->m_vpackindex = entry->indices;
    node->m_numvpack = static_cast<int16_t>(entry->packCount);
    AddRefSharedMesh(entry->mesh);
    if (!SkipChunk()) return false;
  } else {
    // A miss has claimed the free entry; a failed read gives it back.
    const auto fail = [&] {
      FreeNodePackLists(node);
      // After a hit nothing was claimed, so there is nothing to give back.
      if (hit < 0) ForgetSharedMeshClaim(free_index);
      return false;
    };
    if (!ReadPackBodies(tag, node)) return fail();
    const char* mesh_tag = tag == ChunkTag("VPAC") ? "load2CObj" : node->m_name;
    auto* mesh = static_cast<CpMCObj*>(MemAlloc(sizeof(CpMCObj), mesh_tag));
    if (mesh == nullptr) return fail();
    // MemAlloc returns raw memory, so the object is zeroed and initialised before any field is
    // set.
    std::memset(static_cast<void*>(mesh), 0, sizeof(CpMCObj));
    mesh->InitCpMCObj();
    mesh->sharedIndex = free_index;
    node->m_mesh = mesh;
    // The key is written also when the node found an entry but keeps data
    // of its own: its entry must not look free while it is in use.
    RegisterSharedMesh(free_index, node->m_file, node->m_name, mesh, node->m_vpack, node->m_vpackindex,
                       node->m_numvpack);
  }
  // This also runs for a shared mesh, because the hit copied only the mesh and its lists, not the
  // bounds.
  if (!bounds_given_) ComputeNodeBounds(node);
  return true;
}

// VPAC and VPA2 keep each pack's record, vertices and indices together. VPA9 stores a block per
// pack and then the indices; the other tags store all records, then all vertices, then the index
// data. On false the node keeps whatever was built, for the caller to free.
bool It3Reader::ReadPackBodies(uint32_t tag, ModelNode* node) {
  uint32_t stored_count = 0;
  if (!U32(&stored_count) || stored_count > kMaxPacks) return false;
  const auto count = static_cast<int32_t>(stored_count);
  // Full forms have the larger vertex and 32-bit indices; the compact ones that store indices use
  // 16 bits.
  const bool full = tag == ChunkTag("VPAC") || tag == ChunkTag("VPA2") || tag == ChunkTag("VPA4");
  const uint32_t vertex_bytes = full ? kFullVertexBytes : kCompactVertexBytes;

  // The pack list belongs to the node from the start, so that a failure
  // frees whatever was built.
  if (count > 0) {
    auto* packs = static_cast<VertexPack*>(MemAlloc(stored_count * static_cast<uint32_t>(sizeof(VertexPack)), "m_vpack"));
    if (packs == nullptr) return false;
    // Each pack is constructed before the list reaches the node, so a failure at pack 3 can still
    // free the packs never filled.
    for (int32_t i = 0; i < count; ++i) ConstructVertexPack(&packs[i]);
    node->m_vpack = packs;
  }
  node->m_numvpack = static_cast<int16_t>(count);
  VertexPack* packs = node->m_vpack;
  const bool whole_index_block = tag == ChunkTag("VPA4");
  // VPA4 is left out because its index records share one block with the indices, whose size is not
  // known yet.
  if (count > 0 && !whole_index_block) {
    const uint32_t bytes = stored_count * static_cast<uint32_t>(sizeof(VertexPackIndex));
    auto* lists = static_cast<VertexPackIndex*>(MemAlloc(bytes, "m_vpackindex"));
    if (lists == nullptr) return false;
    // Zeroed lists count as empty, which is what a pack without indices keeps.
    std::memset(static_cast<void*>(lists), 0, bytes);
    node->m_vpackindex = lists;
  }

  TempBlock record_block;
  auto* records = count > 0 ? reinterpret_cast<VertexPackRecord*>(
                                  record_block.Take(uint64_t{stored_count} * sizeof(VertexPackRecord), "tmpvpack"))
                            : nullptr;
  if (count > 0 && records == nullptr) return false;
  // All records must be initialised before the guard below exists, since its destructor visits
  // each of them.
  for (int32_t i = 0; i < count; ++i) InitPackRecord(&records[i]);
  // Vertices a record owns go with the records, however the read ends.
  struct RecordVertices {
    VertexPackRecord* records;
    int32_t count;
    // The guard is declared after record_block and so is destroyed before it, while the records
    // can still be read.
    ~RecordVertices() {
      for (int32_t i = 0; i < count; ++i) FreePackRecordVertices(&records[i]);
    }
  } record_vertices{records, count};

  // ---- one pack after the other, indices with it ----
  if (tag == ChunkTag("VPAC") || tag == ChunkTag("VPA2")) {
    const bool packed = tag == ChunkTag("VPA2");
    for (int32_t i = 0; i < count; ++i) {
      VertexPackRecord& record = records[i];
      uint8_t stored[kPackRecordBytes];
      if (!Skip(4) || !Bytes(stored, kPackRecordBytes)) return false;
      DecodePackRecord(stored, false, &record);
      if (record.vertexCount < 0) return false;
      const uint64_t bytes = uint64_t{static_cast<uint32_t>(record.vertexCount)} * vertex_bytes;
      if (record.vertexCount > 0) {
        // Plain vertices must fit in the bytes left before memory is taken; packed ones are held
        // only to the general limit.
        if ((!packed && bytes > Left()) || bytes > kLargestBlock || AllocPackVertices(&record, record.vertexCount) == 0)
          return false;
        auto* vertices = const_cast<uint8_t*>(record.vertices);
        if (packed ? !Packed(vertices, bytes) : !Bytes(vertices, bytes)) return false;
        ConvertVertexPack(&packs[i], &record, kFileVertexMask, kPackBufferFront, true);
        // Freeing them here means that the stored vertices of only one pack are held at a time.
        FreePackRecordVertices(&record);
      }
      int32_t indices = 0;
      if (!I32(&indices) || !Skip(4)) return false;
      // The word after the count has been skipped already, so the next pack starts at the right
      // place.
      if (indices <= 0) continue;
      VertexPackIndex* list = &node->m_vpackindex[i];
      const uint64_t index_bytes = uint64_t{static_cast<uint32_t>(indices)} * 4;
      if ((!packed && index_bytes > Left()) || index_bytes > kLargestBlock || AllocIndexList(list, indices, 0) == 0)
        return false;
      if (packed ? !Packed(list->indices, index_bytes) : !Bytes(list->indices, index_bytes)) return false;
      // The words must be in native order before IndicesInside compares them.
      NativeWords32(list->indices, static_cast<size_t>(indices));
      if (!IndicesInside(list, packs[i].vertexCount)) return false;
    }
    return true;
  }

  // Two passes are needed because the index counts and indices start only after the last pack's
  // block.
  if (tag == ChunkTag("VPA9")) {
    for (int32_t i = 0; i < count; ++i) {
      uint32_t length = 0;
      if (!U32(&length)) return false;
      // An empty block leaves the pack as constructed, but its index count is still read in the
      // second pass.
      if (length == 0) continue;
      TempBlock block;
      if (block.Take(length, "loadtmp") == nullptr || !Split(block.Get(), length)) return false;
      const BlockCheck check = CheckPackBlock(block.Get(), length, 1);
      if (check == BlockCheck::kDamaged) return false;
      if (check == BlockCheck::kOk && ReadPackBlock(&packs[i], block.Get(), length, 1, kPackBufferFront) == 0)
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
      int32_t indices = 0;
      if (!I32(&indices) || indices < 0) return false;
      TempBlock stored;
      const uint64_t bytes = uint64_t{static_cast<uint32_t>(indices)} * 2;
      if (indices > 0 && stored.Take(bytes, "loadtmp") == nullptr) return false;
      // Indices are stored in 16 bits and kept in 32: 6 of them take 12 bytes in the file and 24
      // in memory.
      if (!Split(stored.Get(), bytes) || !WidenIndices(&node->m_vpackindex[i], stored.Get(), indices, true) ||
          !IndicesInside(&node->m_vpackindex[i], packs[i].vertexCount))
        return false;
    }
    return true;
  }

  // ---- records, then every pack's vertices, then every pack's indices ----
  const bool vpa8 = tag == ChunkTag("VPA8");
  uint32_t vertex_total = 0;
  uint32_t index_total = 0;
  // VPA8 gives both totals up front; in the other forms the index total follows the vertices.
  if (!U32(&vertex_total) || (vpa8 && !U32(&index_total))) return false;
  if (vpa8) {
    constexpr uint32_t kStoredRecordBytes = kPackRecordBytes + 4;
    TempBlock stored;
    const uint64_t bytes = uint64_t{stored_count} * kStoredRecordBytes;
    if (count > 0 && stored.Take(bytes, "tmpvpack32") == nullptr) return false;
    if (!Packed(stored.Get(), bytes)) return false;
    for (int32_t i = 0; i < count; ++i) DecodePackRecord(stored.Get() + i * kStoredRecordBytes, true, &records[i]);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t stored[kPackRecordBytes];
      if (!Skip(4) || !Bytes(stored, kPackRecordBytes)) return false;
      DecodePackRecord(stored, true, &records[i]);
    }
  }
  uint64_t vertex_sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i].vertexCount < 0) return false;
    vertex_sum += uint64_t{static_cast<uint32_t>(records[i].vertexCount)} * vertex_bytes;
  }
  // The stated total may be larger than the sum of the packs but not smaller.
  if (vertex_sum > vertex_total || vertex_sum > kLargestBlock) return false;
  TempBlock vertices;
  if (vertex_sum > 0 && vertices.Take(vertex_sum, "tmpbuf") == nullptr) return false;
  if (!Split(vertices.Get(), vertex_sum)) return false;
  uint64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Each record points into the common block: with 3 and 5 vertices, the second starts 3 *
    // vertex_bytes in. The block lives until the method returns, which VPA6 needs because it reads
    // these vertices again.
    records[i].vertices = vertices.Get() + at;
    at += uint64_t{static_cast<uint32_t>(records[i].vertexCount)} * vertex_bytes;
    ConvertVertexPack(&packs[i], &records[i], kFileVertexMask, kPackBufferFront, full);
  }

  // Index counts: a running total, then one count per pack (or three words
  // per pack in one packed block).
  TempBlock count_block;
  if (vpa8) {
    const uint64_t bytes = uint64_t{stored_count} * 12;
    if (count > 0 && count_block.Take(bytes, "tmpvpack32") == nullptr) return false;
    if (!Packed(count_block.Get(), bytes)) return false;
  } else if (!U32(&index_total)) {
    return false;
  }
  int32_t* index_counts = nullptr;
  TempBlock counts_holder;
  if (count > 0) {
    index_counts = reinterpret_cast<int32_t*>(counts_holder.Take(uint64_t{stored_count} * 4, "tmpvpack32"));
    if (index_counts == nullptr) return false;
  }
  uint64_t index_sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    // In VPA8 the count is the second of a pack's three words, so for pack 2 it lies at byte 12 *
    // 2 + 4 = 28.
    if (vpa8)
      index_counts[i] = static_cast<int32_t>(LoadLe32(count_block.Get() + 12 * i + 4));
    else if (!I32(&index_counts[i]))
      return false;
    if (index_counts[i] < 0) return false;
    index_sum += static_cast<uint32_t>(index_counts[i]);
  }
  const uint32_t index_width = full ? 4 : 2;
  // VPA8 states its total in bytes, the others in indices: 300 indices need a total of at least
  // 600 in VPA8 and 300 elsewhere. The second test bounds the widened indices at 4 bytes each, so
  // at most 250000000 pass.
  if (index_sum * (vpa8 ? index_width : 1) > index_total || index_sum * 4 > kLargestBlock) return false;

  if (tag == ChunkTag("VPA6")) {
    // No stored indices: the triangle lists follow the vertex order.
    for (int32_t i = 0; i < count; ++i) {
      // If conversion left the pack without vertices, the builder is given 0, whatever the record
      // says.
      const int32_t vertices_here = packs[i].vertexCount > 0 ? records[i].vertexCount : 0;
      if (BuildStripTriangles(&node->m_vpackindex[i], records[i].vertices, vertices_here, index_counts[i]) == 0)
        return false;
    }
    return true;
  }

  if (whole_index_block) {
    // One block for the node: the index records, then every pack's indices.
    const uint64_t head = uint64_t{stored_count} * sizeof(VertexPackIndex);
    // Two packs with 3 and 6 indices take two index records and 36 bytes; the second list starts 3
    // words into the indices.
    const uint64_t bytes = head + index_sum * 4;
    // The size is 0 only for a node with no packs; the empty stored block still has to be read
    // past.
    if (bytes == 0) return Split(nullptr, 0);
    auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes), "m_vpackindex"));
    if (block == nullptr) return false;
    // Only the records are cleared, since the read below fills the rest.
    std::memset(block, 0, head);
    // Attached before the read, so that a failure leaves the block for the caller to free.
    node->m_vpackindex = reinterpret_cast<VertexPackIndex*>(block);
    auto* indices = reinterpret_cast<uint32_t*>(block + head);
    if (!Split(reinterpret_cast<uint8_t*>(indices), index_sum * 4)) return false;
    NativeWords32(indices, index_sum);
    for (int32_t i = 0; i < count; ++i) {
      // The indices lie inside the node's block, so each list is marked as borrowing them and does
      // not own them.
      VertexPackIndex* list = &node->m_vpackindex[i];
      *list = {kIndexBorrowed, index_counts[i], index_counts[i] > 0 ? indices : nullptr};
      indices += index_counts[i];
      if (!IndicesInside(list, packs[i].vertexCount)) return false;
    }
    return true;
  }

  TempBlock stored;
  if (index_sum > 0 && stored.Take(index_sum * 2, "tmpbuf") == nullptr) return false;
  // The remaining forms store one block of 16-bit indices for all packs, with no gaps between
  // them.
  if (!Split(stored.Get(), index_sum * 2)) return false;
  const uint8_t* from = stored.Get();
  for (int32_t i = 0; i < count; ++i) {
    VertexPackIndex* list = &node->m_vpackindex[i];
    if (!WidenIndices(list, from, index_counts[i], false) || !IndicesInside(list, packs[i].vertexCount)) return false;
    // The step is in bytes, two per index, and matches the order in which the counts were read.
    from += 2 * static_cast<size_t>(index_counts[i]);
  }
  return true;
}
