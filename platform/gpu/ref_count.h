// Reference counts kept alike by every gpu backend: the callers' references
// (AddRef, Release) and the holds of bindings, views and swap chains. An
// object ends when neither is left. Each backend's record of an object
// derives from RefCounted; the object carries that record.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

class RefCounted {
public:
  RefCounted() = default;
  virtual ~RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void Hold() { ++internal_; }
  void Drop() {
    --internal_;
    MaybeDestroy();
  }
  virtual void MaybeDestroy() {
    if (ext_ == 0 && internal_ == 0) delete this;
  }

  uint32_t ext_ = 1;       // callers' references
  uint32_t internal_ = 0;  // bindings, views and swap chains that hold the object
};

// An object of interface I whose backend record is R (a RefCounted).
template <class I, class R>
class Counting : public I, public R {
public:
  // Bindings look their objects up on every call: the object carries its
  // record rather than being searched for by type.
  template <class... A>
  explicit Counting(A&&... args) : R(std::forward<A>(args)...) {
    this->backend_record_ = static_cast<RefCounted*>(this);
  }
  uint32_t AddRef() override { return ++this->ext_; }
  uint32_t Release() override {
    if (this->ext_ == 0) return 0;
    const uint32_t left = --this->ext_;
    this->MaybeDestroy();
    return left;
  }
};

inline RefCounted* RecordOf(const Object* o) {
  return o != nullptr ? static_cast<RefCounted*>(o->BackendRecord()) : nullptr;
}
inline void HoldObject(Object* o) {
  if (RefCounted* r = RecordOf(o)) r->Hold();
}
inline void DropObject(Object* o) {
  if (RefCounted* r = RecordOf(o)) r->Drop();
}

}  // namespace platform::gpu
