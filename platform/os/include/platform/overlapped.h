#pragma once
// Overlapped I/O, as the system uses it with its device libraries: the
// overlapped record whose event is signalled when a queued transfer ends,
// the thread's last error, the query of a transfer's result, and the
// cancellation of every transfer queued on a file handle (CancelIo).
//
// File handles are 32-bit words issued here to whoever performs the I/O (a
// device library); that owner is told to cancel when CancelIo names one of
// its handles. After cancel_io returns, no transfer queued on that handle
// touches its buffer or its record again.
#include <cstdint>
#include <memory>

#include "platform/export.h"
#include "platform/sync.h"

namespace os {

// OVERLAPPED: status word, bytes transferred, file offset, event.
struct Overlapped {
  uint32_t internal;       // kStatusPending while queued, else the transfer's error code
  uint32_t internal_high;  // bytes transferred
  uint32_t offset;
  uint32_t offset_high;
  EventHandle event;       // signalled when the transfer ends (may be 0)
};
static_assert(sizeof(void*) != 4 || sizeof(Overlapped) == 20, "Overlapped keeps its 32-bit layout");

constexpr uint32_t kStatusPending = 0x103;

// The error codes the system's libraries look at.
enum ErrorCode : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidHandle = 6,
  kErrorGenFailure = 31,       // device not functioning
  kErrorInvalidParameter = 87,
  kErrorBusy = 170,
  kErrorSemTimeout = 121,
  kErrorOperationAborted = 995,
  kErrorIoIncomplete = 996,
  kErrorIoPending = 997,
  kErrorDeviceNotConnected = 1167,
};

// GetLastError / SetLastError, per thread.
VX_API uint32_t last_error();
VX_API void set_last_error(uint32_t code);

using FileHandle = uint32_t;

// Whoever performs the I/O of a file handle.
class VX_API IoOwner {
 public:
  virtual ~IoOwner();
  // Ends every transfer queued on the handle as aborted; returns when none
  // of them can touch its buffer any more.
  virtual void cancel(FileHandle handle) = 0;
};
// A new file handle served by owner (0 when the owner is null).
VX_API FileHandle open_file_handle(std::shared_ptr<IoOwner> owner);
VX_API bool close_file_handle(FileHandle handle);
VX_API int open_file_handles();

// CancelIo: false for a handle that is not open.
VX_API bool cancel_io(FileHandle handle);

// Marks a record queued (status pending, no bytes, its event reset).
VX_API void begin_overlapped(Overlapped* ov);
// Ends a queued transfer: the error code (0 for success) and the bytes, then
// signals the record's event.
VX_API void complete_overlapped(Overlapped* ov, uint32_t error, uint32_t bytes);
// GetOverlappedResult without waiting: true with the bytes when the transfer
// ended well; false with the last error set to its error code, or to
// kErrorIoIncomplete while it is still queued.
VX_API bool get_overlapped_result(FileHandle handle, const Overlapped* ov, uint32_t* transferred);
// Whether the record is still queued, and the bytes of an ended transfer
// (0 while queued). Threads that share a record read it through these.
VX_API bool overlapped_pending(const Overlapped* ov);
VX_API uint32_t overlapped_bytes(const Overlapped* ov);

}  // namespace os

// The exported name by which device code finds the cancellation at run time.
VX_EXPORT int CancelIo(uint32_t file);
