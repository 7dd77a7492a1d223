#pragma once
// A zeroed block of the platform heap that frees itself; an allocation that
// fails leaves ok() false, which the readers report as their memory error.
// An empty buffer holds no block.
#include <cstddef>
#include <cstdint>

#include "platform/os.h"

namespace brisk {

template <typename T>
class HeapBuffer {
 public:
  explicit HeapBuffer(size_t count) : count_(count) {
    if (count == 0) return;  // nothing to hold: no block, and ok()
    handle_ = os::global_alloc(os::kGmemFixed | os::kGmemZeroInit, count * sizeof(T));
    if (handle_ != nullptr) data_ = static_cast<T*>(os::global_lock(handle_));
  }
  ~HeapBuffer() {
    if (handle_ != nullptr) {
      os::global_unlock(handle_);
      os::global_free(handle_);
    }
  }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;

  bool ok() const { return count_ == 0 || data_ != nullptr; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return count_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  os::Handle handle_ = nullptr;
  T* data_ = nullptr;
  size_t count_;
};

}  // namespace brisk
