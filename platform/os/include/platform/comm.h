#pragma once
// Serial communication ports (COM1 to COM32), as the system uses them: open
// by name, queues of a set size, purges, time-outs, the device-control block,
// line errors and the queue counts, one character sent ahead of the queue,
// reads and writes, and the DTR line.
//
// Behind a port name stands a CommDevice that someone attached (simulated
// hardware); the system's libraries only open names. Received bytes wait in
// the port's input queue; bytes beyond its size are lost and reported as a
// receive overflow. With CTS or DSR output flow control on and the line not
// ready, written bytes wait in the output queue; a write that does not fit
// waits out the write time-out and reports the bytes it queued.
#include <cstdint>
#include <memory>

#include "platform/export.h"

namespace os {

using CommHandle = uint32_t;
constexpr CommHandle kInvalidCommHandle = 0xFFFFFFFFu;

// DCB: the port's line settings.
struct Dcb {
  uint32_t dcb_length;  // sizeof(Dcb)
  uint32_t baud_rate;
  uint32_t flags;       // kDcb* bits
  uint16_t reserved;
  uint16_t xon_lim, xoff_lim;
  uint8_t byte_size;    // 5 to 8
  uint8_t parity;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stop_bits;    // 0 one, 1 one and a half, 2 two
  char xon_char, xoff_char, error_char, eof_char, evt_char;
  uint16_t reserved1;
};
static_assert(sizeof(Dcb) == 28, "DCB keeps its layout");

enum DcbFlags : uint32_t {
  kDcbBinary = 1u << 0,
  kDcbParity = 1u << 1,
  kDcbOutxCtsFlow = 1u << 2,
  kDcbOutxDsrFlow = 1u << 3,
  kDcbDtrControlMask = 3u << 4,
  kDcbDsrSensitivity = 1u << 6,
  kDcbTxContinueOnXoff = 1u << 7,
  kDcbOutX = 1u << 8,
  kDcbInX = 1u << 9,
  kDcbErrorChar = 1u << 10,
  kDcbNull = 1u << 11,
  kDcbRtsControlMask = 3u << 12,
  kDcbAbortOnError = 1u << 14,
};

// COMMTIMEOUTS
struct CommTimeouts {
  uint32_t read_interval, read_multiplier, read_constant, write_multiplier, write_constant;
};
// COMSTAT: state flags and the bytes waiting in each queue.
struct ComStat {
  uint32_t flags;
  uint32_t in_queue;
  uint32_t out_queue;
};

enum CommError : uint32_t {
  kCeRxOver = 0x0001,   // input queue overflow
  kCeOverrun = 0x0002,  // character lost by the hardware
  kCeRxParity = 0x0004,
  kCeFrame = 0x0008,
  kCeBreak = 0x0010,
  kCeTxFull = 0x0100,
};
enum PurgeFlags : uint32_t { kPurgeTxAbort = 1, kPurgeRxAbort = 2, kPurgeTxClear = 4, kPurgeRxClear = 8 };
enum CommEvents : uint32_t { kEvRxChar = 1 };
enum EscapeFunction : uint32_t { kSetDtr = 5, kClrDtr = 6 };

// ---- Host side ---------------------------------------------------------------
// CreateFileA on "COMn": kInvalidCommHandle when no device is attached under
// the name (matched without regard to case) or the port is already open.
VX_API CommHandle open_comm(const char* name, uint32_t access, uint32_t share, uint32_t creation);
VX_API bool close_comm(CommHandle h);
VX_API bool set_comm_mask(CommHandle h, uint32_t mask);
VX_API bool get_comm_mask(CommHandle h, uint32_t* mask);
// SetupComm: the queue sizes (at least 1 byte each).
VX_API bool setup_comm(CommHandle h, uint32_t in_queue, uint32_t out_queue);
VX_API bool purge_comm(CommHandle h, uint32_t flags);
VX_API bool set_comm_timeouts(CommHandle h, const CommTimeouts* t);
VX_API bool get_comm_timeouts(CommHandle h, CommTimeouts* t);
VX_API bool get_comm_state(CommHandle h, Dcb* dcb);
// Refuses a block with a wrong length, a baud rate of 0, a byte size outside
// 5 to 8, a parity above 4 or stop bits above 2, and what the device refuses.
VX_API bool set_comm_state(CommHandle h, const Dcb* dcb);
// ClearCommError: the line errors since the last call (then cleared) and the
// queue counts.
VX_API bool clear_comm_error(CommHandle h, uint32_t* errors, ComStat* stat);
// TransmitCommChar: the character goes ahead of any queued output.
VX_API bool transmit_comm_char(CommHandle h, char c);
// ReadFile: takes what is waiting, at most size bytes; with nothing waiting it
// waits as the time-outs say (the original's rules for the read interval and
// the total time-out).
VX_API bool read_comm(CommHandle h, void* buffer, uint32_t size, uint32_t* got);
VX_API bool write_comm(CommHandle h, const void* buffer, uint32_t size, uint32_t* put);
VX_API bool escape_comm_function(CommHandle h, uint32_t function);
VX_API int open_comm_handles();

// ---- Device side ---------------------------------------------------------------
class VX_API CommDevice {
 public:
  virtual ~CommDevice();
  // Bytes the line carried from the host to the device.
  virtual void receive(const uint8_t* data, uint32_t n) = 0;
  // A new line setting; false refuses it (SetCommState fails).
  virtual bool configure(const Dcb& dcb);
  virtual void set_dtr(bool on);
  // CTS and DSR as the device drives them.
  virtual bool clear_to_send();
  virtual bool data_set_ready();
};

// Attaching a name again replaces its device; detaching leaves open handles
// working on a line that no longer answers.
VX_API void attach_comm_device(const char* name, std::shared_ptr<CommDevice> device);
VX_API void detach_comm_device(const char* name);
// Bytes the device sends to the host: queued while the port is open, up to
// its input queue (the rest are lost: kCeRxOver). Returns the bytes queued.
VX_API uint32_t comm_deliver(const char* name, const uint8_t* data, uint32_t n);
// Line errors the device saw (kCe* bits), reported by the next ClearCommError.
VX_API void comm_line_error(const char* name, uint32_t mask);
// CTS or DSR came up: queued output goes to the device.
VX_API void comm_line_ready(const char* name);

}  // namespace os
