// Filling a character kind: its model and add-ons, layer motions, and the
// entries of its sub-tables.
#include <cstring>

#include "chardef/definition_text.h"
#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "game/scene/game.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/motion_file.h"
#include "render/model_view.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

// The four bytes of text that AddAnimeSet gives the compiler per text byte,
// and the end word beyond them (so that an empty text still compiles).
constexpr uint64_t kScriptBytesPerTextByte = 4;
// The ceiling is tested on the 64-bit size before it is narrowed to 32 bits, so a huge text length
// cannot wrap into a small buffer. The longest text that passes is 249999999 bytes, which needs
// 999999998.
constexpr uint64_t kMaxScratchBytes = 1000000000;

// Compared without its closing zero, that is over nine characters; what follows them in a word
// selects the group of values in AddSASet.
constexpr char kSubAtariPrefix[] = "SUBATARI_";

// Readies a model tree to draw after a load. Collision blocks are trimmed
// once only, right after the model that brought them loads.
void PrepareKindModel(ModelNode* model, ModelNode* loaded) {
  // For a main model both arguments are the same root. For an add-on, loaded is only the new
  // child, while every step but the trimming runs over the whole tree again, since the child has
  // changed it.
  SetupModelBones(model);
  PrepareModelBuffers(model, 1, 0, 0);
  FlattenModelTree(model, nullptr, 0, 0, 0);
  LinkSharedSkins(model);
  TrimCollisionMargins(loaded);
  // Level 1 must match the level that ReleaseKindModel unmarks.
  MarkModelTextures(model, 1);
}

}  // namespace

// The textures are unmarked while the tree can still be walked, then the tree's contents are
// released, and the root's own block goes last. The cleared pointer makes a second call do nothing
// and tells the other methods that the kind has no model.
void ReleaseKindModel(ObjectSet& set, int releaseTextures) {
  if (set.model == nullptr) return;
  UnmarkModelTextures(set.model, 1);
  ReleaseModel(set.model, releaseTextures);
  MemFree(set.model);
  set.model = nullptr;
}

// Replaces the kind's model. The old one is released before the new root is allocated, so a failed
// allocation leaves the kind with no model and returns 0. A result of 1 means that the kind has a
// root node, not that the file was loaded.
int32_t ObjectSetTable::LoadObjectSetModel(int32_t kind, const char* path) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr) return 0;
  ReleaseKindModel(*set, 0);
  auto* model = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "m_objset"));
  if (model == nullptr) return 0;
  std::memset(static_cast<void*>(model), 0, sizeof(ModelNode));
  InitModelNode(model);
  // Stored before the load, so the kind owns the root whatever becomes of the file, and
  // ReleaseKindModel can free it later.
  set->model = model;
  // A file that does not load leaves the empty root.
  CNL_OnMem(model, path, 0, 0, 0, 0, 0, 1, 0, 1);
  PrepareKindModel(model, model);
  return 1;
}

// Hangs a further model file under a named node of the kind's model, so LoadObjectSetModel must
// have run first. Each check comes before the tree is touched: an unknown node name or a missing
// argument returns 0 and changes nothing.
int32_t ObjectSetTable::AddObjectSetAddon(int32_t kind, const char* nodeName, const char* path) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->model == nullptr || nodeName == nullptr || path == nullptr) return 0;
  ModelNode* node = FindModelNode(set->model, nodeName, 0);
  if (node == nullptr) return 0;

  // "<8 of the node's file>_addon_<kind>_<the parent's children + 1>_<16 of
  // the file's base name>": at most 38 characters.
  char file[9];
  // One byte more than the 16 characters kept, for the closing zero.
  char base[17];
  CopyCut(file, sizeof file, node->m_file);
  const char* slash = std::strrchr(path, '/');
  CopyCut(base, sizeof base, slash != nullptr ? slash + 1 : path);
  // Counts the children of the node's parent, not of the node itself; a root has no parent and
  // gets 1. With three children there, a node whose file is "body" and an add-on "hat" on kind 12
  // give "body_addon_012_04_hat".
  const int32_t place = (node->m_parent != nullptr ? node->m_parent->m_numchild : 0) + 1;
  char name[kChildNameBytes];
  StrFormat(name, "%s_addon_%03d_%02d_%s", file, kind, place, base);

  // The child carries a passing name during the load and takes its final one afterwards, so the
  // rename has to follow CNL_OnMem.
  ModelNode* child = AddModelNode(node, "tmp", kMaxChildren);
  if (child == nullptr) return 0;
  CNL_OnMem(child, path, 0, 0, 0, 1, 0, 1, 0, 0);
  RenameModel(child, name);
  // The parent keeps its own list of child names beside the nodes, and it must agree with the
  // rename. The child just added is the last one, hence the count less one.
  if (node->m_childname != nullptr) CopyCut(node->m_childname[node->m_numchild - 1], kChildNameBytes, name);
  // The child is set up as a tree of its own first; PrepareKindModel then repeats the work from
  // the root so that the whole model includes it.
  SetupModelBones(child);
  PrepareModelBuffers(child, 1, 0, 0);
  PrepareKindModel(set->model, child);
  return 1;
}

// Loads a motion onto a node and records that node for layer 0 or 1; other layers are refused. A
// missing or unknown node name is no failure: the motion goes onto the root. The result does not
// tell whether the motion file was loaded.
int32_t ObjectSetTable::SetObjectSetMotion(int32_t kind, int32_t layer, const char* nodeName,
                                           const char* motionPath) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->model == nullptr || layer < 0 || layer > 1) return 0;
  ModelNode* node = nodeName != nullptr ? FindModelNode(set->model, nodeName, 0) : nullptr;
  if (node == nullptr) node = set->model;
  CNLM_OnM(node, motionPath, 0, 0, 1, 0);
  set->motionNodes[layer] = node;
  return 1;
}

// Takes the first entry with an empty name and returns 0 when the table is full. Names are not
// compared, so adding the same name twice fills two entries.
int32_t ObjectSetTable::AddMotionSet(int32_t kind, const char* name, int32_t first, int32_t last) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->motions == nullptr || name == nullptr) return 0;
  for (int32_t i = 0; i < set->motionCount; ++i) {
    MotionSet& entry = set->motions[i];
    if (entry.name[0] != '\0') continue;
    StrCopyTrunc(entry.name, name, sizeof entry.name);
    // Summed over the stored name, which may have been cut to fit, so that sum and name in the
    // entry agree.
    entry.sum = NameByteSum(entry.name);
    entry.reserved = 0;
    // The range is kept in 16 bits, so both ends must lie within -32768 to 32767; 40000 would be
    // stored as -25536.
    entry.first = static_cast<int16_t>(first);
    entry.last = static_cast<int16_t>(last);
    return 1;
  }
  return 0;
}

// Compiles an animation's script in two stages: into a scratch block sized for the worst case,
// then into a block of exactly the compiled size, which the entry keeps.
int32_t ObjectSetTable::AddAnimeSet(CMotionScr* file, int32_t puncSet, int32_t kind, const char* name,
                                    int32_t priority, const char* text, uint32_t textLength) {
  ObjectSet* set = GetObjectSet(kind);
  // A nameless entry counts as free: a script given to one would be lost
  // to the next animation added and left out of the kind's block.
  if (set == nullptr || set->anims == nullptr || name == nullptr || name[0] == '\0') return 0;
  AnimeSet* entry = nullptr;
  for (int32_t i = 0; i < set->animCount && entry == nullptr; ++i)
    if (set->anims[i].name[0] == '\0') entry = &set->anims[i];
  if (entry == nullptr) return 0;
  StrCopyTrunc(entry->name, name, sizeof entry->name);
  entry->sum = NameByteSum(entry->name);
  entry->priority = priority;
  // Cleared before anything can fail: an entry whose script could not be built keeps its name with
  // a null script and size 0.
  entry->script = nullptr;
  entry->scriptSize = 0;

  if (text == nullptr) textLength = 0;
  // A text of 100 bytes gets 402 bytes of scratch, and an empty or null one gets 2. The constant
  // is 64 bits wide, so the product cannot overflow.
  const uint64_t capacity = kScriptBytesPerTextByte * textLength + 2;
  if (capacity > kMaxScratchBytes) return 0;
  auto* scratch = static_cast<uint8_t*>(MemAllocBelow(static_cast<uint32_t>(capacity), "ANIMESET_1", nullptr));
  if (scratch == nullptr) return 0;
  std::memset(scratch, 0, static_cast<size_t>(capacity));
  const int32_t size = CompileAnimeScript(file, puncSet, scratch, static_cast<uint32_t>(capacity), text, textLength);
  auto* script = static_cast<uint8_t*>(MemAllocBack(static_cast<uint32_t>(size), "ANIMESET_2"));
  if (script != nullptr) {
    std::memcpy(script, scratch, static_cast<size_t>(size));
    entry->script = script;
    entry->scriptSize = size;
  }
  // Reached with or without the final block, so the scratch is freed on both paths.
  MemFree(scratch);
  return script != nullptr ? 1 : 0;
}

// A negative id marks a free entry, so only ids from 0 up occupy one. The texture stays -1 when
// there is no owner, no global or no file name, and the entry is still taken.
int32_t ObjectSetTable::AddFaceSet(int32_t kind, int32_t id, const char* fileName) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->faces == nullptr) return 0;
  for (int32_t i = 0; i < set->faceCount; ++i) {
    FaceSet& face = set->faces[i];
    if (face.id >= 0) continue;
    face.id = id;
    face.texture = -1;
    CGLOBAL* global = owner != nullptr ? owner->global : nullptr;
    if (global != nullptr && fileName != nullptr) {
      face.texture = global->tex_mgr.LoadFile(GetPathRing().MakeDataPath(fileName), 0, 0);
      global->tex_mgr.MarkLevel(face.texture, 1);
    }
    return 1;
  }
  return 0;
}

// An entry is free while its node is null. A name that is not found therefore leaves the entry
// free for the next call, although 1 is returned.
int32_t ObjectSetTable::AddGTSet(int32_t kind, const char* nodeName) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->timerNodes == nullptr) return 0;
  for (int32_t i = 0; i < set->timerNodeCount; ++i) {
    GTSet& entry = set->timerNodes[i];
    if (entry.node != nullptr) continue;
    entry.node = set->model != nullptr && nodeName != nullptr ? FindModelNode(set->model, nodeName, 0) : nullptr;
    return 1;
  }
  return 0;
}

// Sets a light by id. The search runs on past the first free entry, because an entry with the same
// id further down must be overwritten rather than doubled; the free one serves only when no such
// id exists. Without either the result is 0.
int32_t ObjectSetTable::AddLightSet(int32_t kind, int32_t id, const char* nodeName, float x, float y, float z,
                                    int32_t red, int32_t green, int32_t blue, float range) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->lights == nullptr) return 0;
  LightSet* light = nullptr;
  for (int32_t i = 0; i < set->lightCount; ++i) {
    LightSet& entry = set->lights[i];
    if (entry.nodeName[0] == '\0') {
      if (light == nullptr) light = &entry;
    } else if (entry.id == id) {
      light = &entry;
      break;
    }
  }
  if (light == nullptr) return 0;
  *light = LightSet{};
  light->id = id;
  // An empty node name is also the mark of a free entry, so a light given none can be taken by the
  // next call.
  StrCopyTrunc(light->nodeName, nodeName != nullptr ? nodeName : "", sizeof light->nodeName);
  light->position[0] = x;
  light->position[1] = y;
  light->position[2] = z;
  const int32_t rgb[3] = {red, green, blue};
  float* vector[3] = {&light->colourVector.x, &light->colourVector.y, &light->colourVector.z};
  for (int32_t c = 0; c < 3; ++c) {
    // Only the low byte is kept, so 300 becomes 44. The vector is worked out from the stored byte
    // and halved: 255 gives 0.5.
    light->colour[c] = static_cast<uint8_t>(rgb[c]);
    *vector[c] = static_cast<float>(light->colour[c]) / 255.0f * 0.5f;
  }
  light->colourVector.w = 1.0f;
  light->range = range;
  // No shake until SetLightShake is called; since the entry is rebuilt here, that call has to come
  // after this one.
  for (int32_t axis = 0; axis < 3; ++axis) {
    light->shakeAmplitude[axis] = 0.0f;
    light->shakeRate[axis] = 1.0f;
  }
  return 1;
}

// Changes only a light that AddLightSet has already placed under this id; otherwise it returns 0.
int32_t ObjectSetTable::SetLightShake(int32_t kind, int32_t id, float amplitudeX, float rateX, float amplitudeY,
                                      float rateY, float amplitudeZ, float rateZ) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->lights == nullptr) return 0;
  for (int32_t i = 0; i < set->lightCount; ++i) {
    LightSet& light = set->lights[i];
    if (light.nodeName[0] == '\0' || light.id != id) continue;
    const float amplitude[3] = {amplitudeX, amplitudeY, amplitudeZ};
    const float rate[3] = {rateX, rateY, rateZ};
    for (int32_t axis = 0; axis < 3; ++axis) {
      light.shakeAmplitude[axis] = amplitude[axis];
      light.shakeRate[axis] = rate[axis];
    }
    return 1;
  }
  return 0;
}

// Fills one entry, chosen by index, from the SUBATARI_ words of a text. Groups the text does not
// mention keep what the entry held, a repeated group overwrites, and a null text is accepted with
// no change.
int32_t ObjectSetTable::AddSASet(int32_t puncSet, int32_t fileId, int32_t kind, int32_t index, const char* text,
                                 uint32_t textLength) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->subHits == nullptr || index < 0 || index >= set->subHitCount || store == nullptr)
    return 0;
  if (text == nullptr) return 1;
  SASet& entry = set->subHits[index];
  ScriptBase& s = *store;
  // Values may be written as defines, so each goes through the store's evaluation for this file
  // rather than a plain number parse.
  auto asInt = [&](const char* value) { return s.EvalDefineInt(fileId, value, nullptr); };
  auto asFloat = [&](const char* value) { return s.EvalDefineFloat(fileId, value, nullptr); };

  const char* const end = text + textLength;
  MtdTokenPair pair;
  for (const char* p = text; ReadMtdTokenPair(s, puncSet, p, end, &pair); p = pair.next) {
    if (std::strncmp(pair.word, kSubAtariPrefix, sizeof kSubAtariPrefix - 1) != 0) continue;
    const char* group = pair.word + sizeof kSubAtariPrefix - 1;
    char v[6][kMtdValueBytes];
    if (std::strcmp(group, "TYPE") == 0) {
      SplitMtdValues(s, puncSet, pair.arg, v, 6);
      entry.type = asInt(v[0]);
      entry.option = asInt(v[1]);
      entry.flags = static_cast<uint32_t>(asInt(v[2]));
      for (int32_t k = 0; k < 3; ++k) entry.size[k] = asFloat(v[3 + k]);
    } else if (std::strcmp(group, "POS") == 0) {
      SplitMtdValues(s, puncSet, pair.arg, v, 4);
      StrCopyTrunc(entry.nodeName, v[0], sizeof entry.nodeName);
      for (int32_t k = 0; k < 3; ++k) entry.offset[k] = asFloat(v[1 + k]);
    } else if (std::strcmp(group, "HP") == 0) {
      SplitMtdValues(s, puncSet, pair.arg, v, 2);
      entry.hpMode = asInt(v[0]);
      entry.hpValue = asInt(v[1]);
    } else if (std::strcmp(group, "ZOKU") == 0) {
      SplitMtdValues(s, puncSet, pair.arg, v, 2);
      const int32_t attr = asInt(v[0]);
      // The index comes from the text, so it is checked before the write; one outside the table is
      // passed over and reading goes on.
      if (attr >= 0 && attr < kSubAtariAttrs) entry.attrs[attr] = static_cast<uint8_t>(asInt(v[1]));
    } else if (std::strcmp(group, "PARAM") == 0) {
      SplitMtdValues(s, puncSet, pair.arg, v, 3);
      const int32_t slot = asInt(v[0]);
      if (slot >= 0 && slot < kSubAtariParamSlots) {
        entry.params[slot] = asInt(v[1]);
        // The second value of a slot lies in the upper half of the array, one block of
        // kSubAtariParamSlots further on.
        entry.params[kSubAtariParamSlots + slot] = asInt(v[2]);
      }
    }
  }
  return 1;
}
