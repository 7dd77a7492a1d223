// The serial port (port types 6 and 17): a COM device of the system with line
// settings of its own, applied only when the port is told not to use the
// system's settings. After each transfer the line errors are read: their
// mask becomes the status word, and a non-zero mask sets the error code to 0.
//
// The queue sizes of the last successful open are kept per port, so that
// one port's open never hides another port's changed sizes.
#include <algorithm>
#include <cstdio>

#include "platform/comm.h"
#include "platform/os.h"
#include "port_internal.h"

namespace dorvik {
namespace {

// Zero is not success here: 1 is the healthy state and 0 a line error, so callers must compare
// with the named codes.
constexpr uint32_t kCodeOpenFailed = 3, kCodeHealthy = 1, kCodeLineError = 0, kCodeCreated = 2;
// The abort flags also end reads and writes still in progress; kPurgeQueues only empties the
// queues.
constexpr uint32_t kPurgeAll = os::kPurgeTxAbort | os::kPurgeRxAbort | os::kPurgeTxClear | os::kPurgeRxClear;
constexpr uint32_t kPurgeQueues = os::kPurgeTxClear | os::kPurgeRxClear;

// The base record comes first so that S() can cast the port pointer. The port owns dcb and stat:
// create_serial_port allocates them and destroy frees them.
struct Serial_port {
  Physical_port base;
  uint32_t baud, data_bits, parity, stop_bits, in_queue, out_queue, use_defaults, cts_flow, dsr_flow;
  os::CommHandle handle;
  int32_t com_opened;  // device number of the open, -1 before any
  uint32_t opened_in_queue, opened_out_queue;
  os::Dcb* dcb;
  os::ComStat* stat;
};

Serial_port* S(P p) { return reinterpret_cast<Serial_port*>(p); }
bool open(const Serial_port* s) { return s->handle != os::kInvalidCommHandle; }

// `earlier` holds errors that a queue count of the same operation already
// took from the line: they are reported with the ones read now.
void read_errors(Serial_port* s, uint32_t earlier = 0) {
  uint32_t mask = 0;
  // This call clears the errors as it reports them, so a mask taken by an earlier query would be
  // lost if it were not merged in below.
  os::clear_comm_error(s->handle, &mask, s->stat);
  mask |= earlier;
  s->base.status = mask;
  // A zero mask leaves the code alone, so an error recorded before is not hidden by a later good
  // transfer.
  if (mask != 0) s->base.error_code = kCodeLineError;
}

// Harmless on a closed port. Marking the handle invalid at the end is what makes a second call
// return at once.
void close_device(Serial_port* s) {
  if (!open(s)) return;
  os::set_comm_mask(s->handle, 0);
  os::escape_comm_function(s->handle, os::kClrDtr);
  os::purge_comm(s->handle, kPurgeAll);
  os::close_comm(s->handle);
  s->handle = os::kInvalidCommHandle;
}

void apply_settings(Serial_port* s) {
  // The current state is read first so that fields not set below keep the system's values.
  os::get_comm_state(s->handle, s->dcb);
  os::Dcb& d = *s->dcb;
  d.baud_rate = s->baud;
  d.byte_size = static_cast<uint8_t>(s->data_bits);
  d.parity = static_cast<uint8_t>(s->parity);
  d.stop_bits = static_cast<uint8_t>(s->stop_bits);
  // Windows supports only binary mode, so this flag has to be set.
  d.flags |= os::kDcbBinary;
  // Every flag this port controls is cleared first, so flow control switched off since the last
  // call really goes off. Only the lowest bit of cts_flow and dsr_flow counts.
  d.flags &= ~(os::kDcbParity | os::kDcbOutxCtsFlow | os::kDcbOutxDsrFlow | os::kDcbOutX | os::kDcbInX |
               os::kDcbNull);
  if (s->cts_flow & 1) d.flags |= os::kDcbOutxCtsFlow;
  if (s->dsr_flow & 1) d.flags |= os::kDcbOutxDsrFlow;
  if (!os::set_comm_state(s->handle, &d)) {
    // Set directly, because refused settings need not raise a line error, and initialize must
    // still report the failure.
    s->base.error_code = kCodeLineError;
    read_errors(s);
  }
  // Read back so that dcb holds what the driver has in force.
  os::get_comm_state(s->handle, s->dcb);
}

const char* classname(P) { return "SERIAL PORT"; }

u32 initialize(P p) {
  Serial_port* s = S(p);
  // Starts healthy; the steps below can only replace this with a failure, and the result is taken
  // from it at the end.
  s->base.error_code = kCodeHealthy;
  const uint32_t number = p->device_number;
  // The device is reopened only when it is closed or when its number or a queue size changed.
  // Raising in_queue from 4096 to 8192 reopens it; a new baud rate alone does not.
  if (s->in_queue != s->opened_in_queue || s->out_queue != s->opened_out_queue ||
      static_cast<int32_t>(number) != s->com_opened || !open(s)) {
    close_device(s);
    // Forgotten before the attempt, so a failed open does not leave the old device number on
    // record.
    s->com_opened = -1;
    char name[16];
    // Numbers outside 1 to 32 fall back to COM1, so 40 opens COM1.
    std::snprintf(name, sizeof name, "COM%u", number >= 1 && number <= 32 ? number : 1u);
    s->handle = os::open_comm(name, 0xC0000000u, 0, 3);
    if (!open(s)) {
      s->base.error_code = kCodeOpenFailed;
    } else {
      os::set_comm_mask(s->handle, os::kEvRxChar);
      os::setup_comm(s->handle, s->in_queue, s->out_queue);
      os::purge_comm(s->handle, kPurgeAll);
      const os::CommTimeouts t{0xFFFFFFFFu, 0, 1000, 0, 1000};
      os::set_comm_timeouts(s->handle, &t);
      // Recorded only after a successful open, together with the number asked for, as the values
      // that the next call compares.
      s->opened_in_queue = s->in_queue;
      s->opened_out_queue = s->out_queue;
      s->com_opened = static_cast<int32_t>(number);
      p->device_count = 1;
    }
  }
  if (open(s)) {
    os::get_comm_state(s->handle, s->dcb);
    if (s->use_defaults == 0) apply_settings(s);
    // Emptied after the settings are applied, so bytes received under the old ones are not read as
    // data.
    os::purge_comm(s->handle, kPurgeQueues);
    read_errors(s);
  }
  // A line error found just above also gives 0, although the device stays open.
  return s->base.error_code == kCodeHealthy ? 1 : 0;
}

// Drops the queued bytes but keeps the device open and its settings unchanged. Line errors show in
// the status and error code, not in the result.
u32 reset_interface(P p) {
  Serial_port* s = S(p);
  if (!open(s)) return 0;
  os::purge_comm(s->handle, kPurgeQueues);
  read_errors(s);
  return 1;
}

u32 destroy(P p) {
  Serial_port* s = S(p);
  close_device(s);
  if (s->dcb) os::global_free(s->dcb);
  if (s->stat) os::global_free(s->stat);
  // Must come last, since the handle and both pointers live in the record it releases.
  return destroy_record(p);
}

// The queue counts; the line errors the query took go to *errors.
uint32_t waiting(Serial_port* s, uint32_t* errors) {
  os::ComStat st{};
  uint32_t mask = 0;
  // A failed query counts as an empty queue and leaves the stored counts as they were.
  if (!os::clear_comm_error(s->handle, &mask, &st)) return 0;
  *errors |= mask;
  // Kept in the record because bytes_to_send takes the output count from there.
  if (s->stat) *s->stat = st;
  return st.in_queue;
}

// Returns 0 for an empty queue as well as for a received zero byte; only bytes_waiting beforehand
// tells the two apart.
u32 input(P p, u32) {
  Serial_port* s = S(p);
  if (!open(s)) return 0;
  uint8_t byte = 0;
  uint32_t errors = 0;
  // Reading only when a byte is queued keeps the call from waiting for the line.
  if (waiting(s, &errors) > 0) {
    uint32_t got = 0;
    if (!os::read_comm(s->handle, &byte, 1, &got) || got != 1) byte = 0;
  }
  // The count query has already taken the errors from the line, so they are passed on here.
  read_errors(s, errors);
  return byte;
}

u32 output(P p, u32, u32 value) {
  Serial_port* s = S(p);
  if (!open(s)) return 0;
  // Only the low byte is sent: 0x141 goes out as 0x41.
  const bool ok = os::transmit_comm_char(s->handle, static_cast<char>(value & 0xFF));
  read_errors(s);
  return ok ? 1 : 0;
}

u32 input_multiple(P p, u32, void* buffer, u32 count) {
  Serial_port* s = S(p);
  if (!open(s) || buffer == nullptr) return 0;
  uint32_t errors = 0;
  // Never asks for more than is queued, so the call does not wait: 3 bytes waiting and a count of
  // 10 read 3, while 10 waiting and a count of 4 read 4.
  const uint32_t n = std::min(waiting(s, &errors), count);
  uint32_t got = 0;
  if (n > 0 && !os::read_comm(s->handle, buffer, n, &got)) got = 0;
  read_errors(s, errors);
  return got;
}

u32 output_multiple(P p, u32, const void* buffer, u32 count) {
  Serial_port* s = S(p);
  // A null buffer is accepted only for an empty write.
  if (!open(s) || (buffer == nullptr && count != 0)) return 0;
  uint32_t put = 0;
  if (!os::write_comm(s->handle, buffer, count, &put)) put = 0;
  read_errors(s);
  // The number of bytes accepted, which can be less than count after a timeout.
  return put;
}

u32 bytes_waiting(P p) {
  Serial_port* s = S(p);
  if (!open(s)) return 0;
  uint32_t errors = 0;
  const uint32_t n = waiting(s, &errors);
  read_errors(s, errors);
  return n;
}

u32 bytes_to_send(P p) {
  Serial_port* s = S(p);
  if (!open(s)) return 0;
  uint32_t errors = 0;
  // Called for its side effect: it refreshes s->stat, from which the output count is read next.
  waiting(s, &errors);
  const uint32_t n = s->stat->out_queue;
  read_errors(s, errors);
  return n;
}

u32 flush(P p, u32 which) {
  Serial_port* s = S(p);
  if (!open(s)) return 0;
  // Bit 0 selects the receive queue and bit 1 the transmit queue, so 3 empties both.
  uint32_t flags = 0;
  if (which & 1) flags |= os::kPurgeRxClear;
  if (which & 2) flags |= os::kPurgeTxClear;
  const bool ok = os::purge_comm(s->handle, flags);
  read_errors(s);
  return ok ? 1 : 0;
}

// Generates a setter and getter for each line setting. The setter only stores the value; the
// device sees it at the next initialize, and settings other than the queue sizes only while
// use_defaults is 0.
#define SERIAL_FIELD(field)                          \
  u32 set_##field(P p, u32 v) {                      \
    S(p)->field = v;                                 \
    return 1;                                        \
  }                                                  \
  u32 get_##field(P p) { return S(p)->field; }
SERIAL_FIELD(in_queue)
SERIAL_FIELD(out_queue)
SERIAL_FIELD(data_bits)
SERIAL_FIELD(stop_bits)
SERIAL_FIELD(parity)
SERIAL_FIELD(baud)
SERIAL_FIELD(use_defaults)
SERIAL_FIELD(cts_flow)
SERIAL_FIELD(dsr_flow)
#undef SERIAL_FIELD

u32 set_hook(P p, u32 id, u32 v) {
  // Calls go through the slots, so a replaced method is honoured here too. By id, 2 is the baud
  // rate, 3 data bits, 6 CTS flow, 10 DSR flow, 20 parity, 27 stop bits and 104 the input queue.
  switch (id) {
    case 2: return call<kSerialSet2>(p, v);
    case 3: return call<kSerialSet3>(p, v);
    case 6: return call<kSerialSet6>(p, v);
    case 10: return call<kSerialSet10>(p, v);
    case 20: return call<kSerialSet20>(p, v);
    case 27: return call<kSerialSet27>(p, v);
    case 104: return call<kSerialSet104>(p, v);
    // A new device number takes effect at the next initialize, which then reopens the port.
    case 8: return call<kSetDeviceNumber>(p, v);
    default: return 0;
  }
}

u32 get_hook(P p, u32 id, u32* out) {
  u32 v;
  switch (id) {
    case 2: v = call<kSerialGet2>(p); break;
    case 3: v = call<kSerialGet3>(p); break;
    case 6: v = call<kSerialGet6>(p); break;
    case 10: v = call<kSerialGet10>(p); break;
    case 20: v = call<kSerialGet20>(p); break;
    case 27: v = call<kSerialGet27>(p); break;
    case 104: v = call<kSerialGet104>(p); break;
    case 8: v = call<kGetDeviceNumber>(p); break;
    // This id and 16, 25 and 103 can be read but not set; set_hook answers 0 for them.
    case 9: v = call<kSerialPoll>(p); break;
    case 16: v = call<kGetDeviceCount>(p); break;
    case 25: v = call<kGetStatus>(p); break;
    case 103: v = S(p)->handle; break;
    default: return 0;
  }
  if (out) *out = v;
  return 1;
}

}  // namespace

Physical_port* create_serial_port() {
  auto* s = reinterpret_cast<Serial_port*>(allocate_port(sizeof(Serial_port)));
  if (s == nullptr) return nullptr;
  s->dcb = static_cast<os::Dcb*>(os::global_alloc(os::kGmemFixed | os::kGmemZeroInit, sizeof(os::Dcb)));
  s->stat = static_cast<os::ComStat*>(os::global_alloc(os::kGmemFixed | os::kGmemZeroInit, sizeof(os::ComStat)));
  // Either allocation may have failed alone, so each is checked before it is freed and the record
  // goes last.
  if (s->dcb == nullptr || s->stat == nullptr) {
    if (s->dcb) os::global_free(s->dcb);
    if (s->stat) os::global_free(s->stat);
    free_port(&s->base);
    return nullptr;
  }
  s->dcb->dcb_length = sizeof(os::Dcb);
  P p = &s->base;
  // The generic methods go in first so that the serial ones below replace them.
  Dorvik_HookGenericFcns(p);
  install<kGetClassname>(p, classname);
  install<kInitialize>(p, initialize);
  install<kResetInterface>(p, reset_interface);
  install<kDestroy>(p, destroy);
  install<kInput>(p, input);
  install<kOutput>(p, output);
  install<kInputMultiple>(p, input_multiple);
  install<kOutputMultiple>(p, output_multiple);
  install<kGetBytesWaiting>(p, bytes_waiting);
  install<kGetBytesToSend>(p, bytes_to_send);
  install<kFlushBuffer>(p, flush);
  install<kSerialSet104>(p, set_in_queue);
  install<kSerialGet104>(p, get_in_queue);
  install<kSerialSet18>(p, set_out_queue);
  install<kSerialGet18>(p, get_out_queue);
  install<kSerialSet3>(p, set_data_bits);
  install<kSerialGet3>(p, get_data_bits);
  install<kSerialSet27>(p, set_stop_bits);
  install<kSerialGet27>(p, get_stop_bits);
  install<kSerialSet20>(p, set_parity);
  install<kSerialGet20>(p, get_parity);
  install<kSerialSet2>(p, set_baud);
  install<kSerialGet2>(p, get_baud);
  install<kSetUseWinDefaults>(p, set_use_defaults);
  install<kGetUseWinDefaults>(p, get_use_defaults);
  install<kSerialSet6>(p, set_cts_flow);
  install<kSerialGet6>(p, get_cts_flow);
  install<kSerialSet10>(p, set_dsr_flow);
  install<kSerialGet10>(p, get_dsr_flow);
  install<kLongSetHook>(p, set_hook);
  install<kLongGetHook>(p, get_hook);
  // These line settings stay unused while use_defaults is 1. In the Windows encoding, 0 means no
  // parity and one stop bit.
  s->baud = 9600;
  s->data_bits = 8;
  s->parity = 0;
  s->stop_bits = 0;
  s->in_queue = 4096;
  s->out_queue = 512;
  s->use_defaults = 1;
  // Must be set explicitly, because open() tests for this value and a cleared record need not hold
  // it.
  s->handle = os::kInvalidCommHandle;
  s->com_opened = -1;
  p->error_code = kCodeCreated;
  return p;
}

}  // namespace dorvik
