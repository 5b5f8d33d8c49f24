#include "script/script_thread.h"

#include <cstring>

#include "script/script_file.h"
#include "script/script_release.h"

namespace {

constexpr uint32_t kNameChars = 31;

}  // namespace

void ScriptThreadSet::Init() {
  for (ScriptThread& thread : slots) thread = ScriptThread{};
  nextId = kScriptThreadFirstId;
}

int32_t ScriptThreadSet::Start(const char* text, int32_t id, int32_t type, void* /*file*/, uint32_t /*size*/,
                               CArrangeBase* owner) {
  ScriptThread* thread = nullptr;
  for (ScriptThread& slot : slots) {
    if (slot.age == -1) {
      thread = &slot;
      break;
    }
  }
  if (thread == nullptr || text == nullptr || type != 0) return 0;
  // Longer names are refused rather than cut: a cut name would run another function.
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr || std::strlen(colon + 1) > kNameChars || std::strlen(text) >= sizeof thread->name) return 0;
  int32_t fileId = -1;
  int32_t index = -1;
  ScriptFunc* copy = LoadScriptFunc(text, &fileId, &index);
  if (copy == nullptr) return 0;
  if (id == -1) {
    id = static_cast<int32_t>(nextId++);
    if (nextId >= 0x7FFFFFFFu) nextId = kScriptThreadFirstId;
  }
  *thread = ScriptThread{};
  thread->id = id;
  thread->type = type;
  thread->owner = owner;
  thread->function = copy;
  thread->fileId = fileId;
  thread->funcIndex = index;
  thread->position = copy->body;
  std::strcpy(thread->name, text);
  thread->age = 0;
  return 1;
}

int32_t ScriptThreadSet::StepAll(int32_t restricted) {
  for (ScriptThread& thread : slots) {
    if (thread.age < 0) continue;
    do {
      thread.position = ExecStatement(thread.position, thread.function, &thread.context, thread.owner, restricted);
    } while (thread.position != nullptr && thread.context.continueFlag == 1);
    ++thread.age;
    if (thread.position == nullptr) {
      thread.id = kScriptThreadFinished;
      Stop(kScriptThreadFinished);
    }
  }
  return 1;
}

int32_t ScriptThreadSet::IsRunning(int32_t id) const {
  for (const ScriptThread& thread : slots)
    if (thread.age >= 0 && thread.id == id) return 1;
  return 0;
}

void ScriptThreadSet::StopSlot(ScriptThread& thread) {
  FreeScriptFuncCopy(thread.function);
  ReleaseScript(thread.fileId, -1);
  thread.function = nullptr;
  thread.age = -1;
}

int32_t ScriptThreadSet::Stop(int32_t id) {
  for (ScriptThread& thread : slots)
    if (thread.age >= 0 && thread.id == id) StopSlot(thread);
  return 1;
}

int32_t ScriptThreadSet::StopAll() {
  for (ScriptThread& thread : slots)
    if (thread.age >= 0) Stop(thread.id);
  return 1;
}
