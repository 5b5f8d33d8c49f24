/*
 * Keeps a fixed set of script threads and steps the live ones in StepAll. Start takes the first
 * free slot, gives it either its own copy of a file's function or a private copy of the statement
 * bytes, and holds the script file until the thread is freed. StepAll hands position and context
 * to the statement executor and stores the position it returns; null means the end. Stops go
 * through StopSlot, which gives back what Start took. Init must come before the first Start, since
 * it sets the first automatic id.
 */
#include "script/script_thread.h"

#include <cstring>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "script/event_words.h"
#include "script/script_release.h"

namespace {

constexpr uint32_t kNameChars = 31;
constexpr uint32_t kThreadNameChars = 63;
constexpr size_t kMoverWord = 8;
constexpr size_t kRotateMoverWord = 11;

// The scratch word that holds the character a movement statement moves;
// -1 for other statements.
int32_t MoverWord(int32_t opcode) {
  if (opcode >= kEvMove && opcode <= kEvMoveToChrEx) return kMoverWord;
  if (opcode == kEvFreeMove || opcode == kEvMoveToEx3) return kMoverWord;
  if (opcode == kEvMoveRotate) return kRotateMoverWord;
  return -1;
}

// The character, when it is still one of the placed objects: compared by
// address only, so a character deleted since is never read.
CCharMgr* LiveCharacter(uintptr_t word) {
  if (word == 0 || ObjectArray.items == nullptr) return nullptr;
  for (uint32_t i = 0; i < ObjectArray.count; ++i) {
    CCharMgr* chr = AsCharMgr(static_cast<CArrangeBase*>(ObjectArray.items[i]));
    if (chr != nullptr && reinterpret_cast<uintptr_t>(chr) == word) return chr;
  }
  return nullptr;
}

}  // namespace

void ScriptThreadSet::Init() {
  for (ScriptThread& thread : slots) thread = ScriptThread{};
  nextId = kScriptThreadFirstId;
}

// The slot is written only after the checks and allocations have passed, so a refused start leaves
// it free and holds no file.
int32_t ScriptThreadSet::Start(const char* text, int32_t id, int32_t type, ScriptFile* file, uint32_t size,
                               CArrangeBase* owner) {
  ScriptThread* thread = nullptr;
  for (ScriptThread& slot : slots) {
    if (slot.age == -1) {
      thread = &slot;
      break;
    }
  }
  if (thread == nullptr || text == nullptr) return 0;
  // Longer names are refused rather than cut: a cut name would run another
  // function or match another thread.
  ScriptFunc* copy = nullptr;
  int32_t fileId = -1;
  int32_t index = -1;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  size_t nameChars = 0;
  if (type == kThreadFunction) {
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || std::strlen(colon + 1) > kNameChars) return 0;
    nameChars = std::strlen(text);
    if (nameChars > kThreadNameChars) return 0;
    copy = LoadScriptFunc(text, &fileId, &index);
    if (copy == nullptr) return 0;
  } else if (type == kThreadCommand || type == kThreadBlock) {
    // A command text runs through the executor of its file's kind: it needs one.
    if (type == kThreadCommand) {
      // "wait(3)" gives the name "wait" and a length of 8, the terminator included.
      const char* paren = std::strchr(text, '(');
      if (paren == nullptr || file == nullptr) return 0;
      nameChars = static_cast<size_t>(paren - text);
      if (nameChars > kThreadNameChars) return 0;
      length = static_cast<uint32_t>(std::strlen(text) + 1);
    } else {
      length = size;
    }
    // An empty block still asks for one byte rather than for a size of zero.
    block = static_cast<uint8_t*>(MemAllocBack(length == 0 ? 1 : length, type == kThreadCommand ? "CSTM_cmd" : "CSTM_bcmd"));
    if (block == nullptr) return 0;
    std::memcpy(block, text, length);
    // Taken only once the allocation has worked, so the refusals above have no holder to give
    // back.
    if (file != nullptr) __atomic_add_fetch(&file->refCount, 1, __ATOMIC_ACQ_REL);
  } else {
    return 0;
  }
  if (id == -1) {
    // Automatic ids run from 0x10000000 to 0x7FFFFFFE and then start over, so they stay positive
    // and never equal -1 or kScriptThreadFinished.
    id = static_cast<int32_t>(nextId++);
    if (nextId >= 0x7FFFFFFFu) nextId = kScriptThreadFirstId;
  }
  *thread = ScriptThread{};
  thread->id = id;
  thread->type = type;
  thread->owner = owner;
  thread->fileId = fileId;
  thread->funcIndex = index;
  std::memcpy(thread->name, text, nameChars);
  thread->name[nameChars] = '\0';
  if (copy != nullptr) {
    thread->function = copy;
    thread->position = copy->body;
  } else {
    thread->block.owner = file;
    thread->block.body = block;
    thread->block.length = length;
    std::strcpy(thread->block.name, "thread_tmp");
    thread->position = block;
  }
  thread->age = 0;
  return 1;
}

int32_t ScriptThreadSet::StepAll(int32_t restricted) {
  for (ScriptThread& thread : slots) {
    if (thread.age < 0) continue;
    if (thread.type == kThreadFunction) {
      thread.position = RunStatements(thread.position, thread.function, &thread.context, thread.owner, restricted);
    } else {
      thread.position = ExecStatement(thread.position, &thread.block, &thread.context, thread.owner, restricted);
    }
    ++thread.age;
    if (thread.position == nullptr) {
      // Ids given by callers may repeat. Changing the id first lets Stop free this thread alone
      // and not another that still runs under the same id.
      thread.id = kScriptThreadFinished;
      Stop(kScriptThreadFinished);
    }
  }
  return 1;
}

// Age is tested first because a freed slot keeps its old id and name.
int32_t ScriptThreadSet::IsRunning(int32_t id) const {
  for (const ScriptThread& thread : slots)
    if (thread.age >= 0 && thread.id == id) return 1;
  return 0;
}

int32_t ScriptThreadSet::IsRunningByName(const char* name) const {
  if (name == nullptr) return 0;
  for (const ScriptThread& thread : slots)
    if (thread.age >= 0 && std::strcmp(thread.name, name) == 0) return 1;
  return 0;
}

void ScriptThreadSet::StopSlot(ScriptThread& thread) {
  // A movement statement raised its character's speed; give it back.
  const int32_t word = MoverWord(thread.context.opcode);
  if (word >= 0) {
    if (CCharMgr* chr = LiveCharacter(thread.context.scratch[word]); 
        chr != nullptr && chr->motion.maxSpeed != chr->motion.baseMaxSpeed)
      chr->motion.maxSpeed = chr->motion.baseMaxSpeed;
  }
  // The function copy points into the file's blob, so it goes before the holder on the file does.
  if (thread.type == kThreadFunction) {
    FreeScriptFuncCopy(thread.function);
    ReleaseScript(thread.fileId, -1);
    thread.function = nullptr;
  } else {
    MemFree(const_cast<uint8_t*>(thread.block.body));
    // A block may have been started without a file, and then there is no holder to drop.
    if (ScriptFile* file = thread.block.owner) ReleaseScriptFile(file);
    thread.block = ScriptFunc{};
  }
  thread.age = -1;
}

int32_t ScriptThreadSet::Stop(int32_t id) {
  for (ScriptThread& thread : slots)
    if (thread.age >= 0 && thread.id == id) StopSlot(thread);
  return 1;
}

int32_t ScriptThreadSet::StopByName(const char* name) {
  if (name == nullptr) return 1;
  for (ScriptThread& thread : slots)
    if (thread.age >= 0 && std::strcmp(thread.name, name) == 0) StopSlot(thread);
  return 1;
}

// Stop may free later slots that share the id; the age test then passes over them.
int32_t ScriptThreadSet::StopAll() {
  for (ScriptThread& thread : slots)
    if (thread.age >= 0) Stop(thread.id);
  return 1;
}
