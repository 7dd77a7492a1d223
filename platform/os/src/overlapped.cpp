// Overlapped records, the last error, file handles and their cancellation.
#include "platform/overlapped.h"

#include <map>
#include <mutex>

namespace os {
namespace {

struct Files {
  std::mutex lock;
  std::map<FileHandle, std::shared_ptr<IoOwner>> owners;
  FileHandle next = 0x3000;
};

Files& files() {
  static Files* f = new Files;
  return *f;
}

thread_local uint32_t t_last_error = 0;

// One thread completes a record while another looks at it: both go through
// this lock, which also orders the data written before the completion.
std::mutex g_record_lock;

}  // namespace

IoOwner::~IoOwner() = default;

uint32_t last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

FileHandle open_file_handle(std::shared_ptr<IoOwner> owner) {
  if (!owner) return 0;
  Files& f = files();
  std::lock_guard<std::mutex> g(f.lock);
  FileHandle h;
  do {
    h = f.next;
    f.next += 4;
    if (f.next == 0 || f.next >= 0xFFFF0000u) f.next = 0x3000;
  } while (h == 0 || f.owners.count(h) != 0);
  f.owners[h] = std::move(owner);
  return h;
}

bool close_file_handle(FileHandle handle) {
  Files& f = files();
  std::lock_guard<std::mutex> g(f.lock);
  return f.owners.erase(handle) != 0;
}

int open_file_handles() {
  Files& f = files();
  std::lock_guard<std::mutex> g(f.lock);
  return static_cast<int>(f.owners.size());
}

bool cancel_io(FileHandle handle) {
  std::shared_ptr<IoOwner> owner;
  {
    Files& f = files();
    std::lock_guard<std::mutex> g(f.lock);
    auto it = f.owners.find(handle);
    if (it == f.owners.end()) {
      set_last_error(kErrorInvalidHandle);
      return false;
    }
    owner = it->second;
  }
  owner->cancel(handle);  // outside the table's lock: the owner completes records
  return true;
}

void begin_overlapped(Overlapped* ov) {
  if (!ov) return;
  {
    std::lock_guard<std::mutex> g(g_record_lock);
    ov->internal_high = 0;
    ov->internal = kStatusPending;
  }
  if (ov->event) reset_event(ov->event);
}

void complete_overlapped(Overlapped* ov, uint32_t error, uint32_t bytes) {
  if (!ov) return;
  {
    std::lock_guard<std::mutex> g(g_record_lock);
    ov->internal_high = bytes;
    ov->internal = error;
  }
  if (ov->event) set_event(ov->event);
}

bool overlapped_pending(const Overlapped* ov) {
  if (!ov) return false;
  std::lock_guard<std::mutex> g(g_record_lock);
  return ov->internal == kStatusPending;
}

uint32_t overlapped_bytes(const Overlapped* ov) {
  if (!ov) return 0;
  std::lock_guard<std::mutex> g(g_record_lock);
  return ov->internal == kStatusPending ? 0 : ov->internal_high;
}

bool get_overlapped_result(FileHandle handle, const Overlapped* ov, uint32_t* transferred) {
  if (!ov) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  uint32_t status, bytes;
  {
    std::lock_guard<std::mutex> g(g_record_lock);
    status = ov->internal;
    bytes = ov->internal_high;
  }
  if (status == kStatusPending) {
    set_last_error(kErrorIoIncomplete);
    return false;
  }
  if (transferred) *transferred = bytes;
  if (status != kErrorSuccess) {
    set_last_error(status);
    return false;
  }
  return true;
}

}  // namespace os

VX_EXPORT int CancelIo(uint32_t file) { return os::cancel_io(file) ? 1 : 0; }
