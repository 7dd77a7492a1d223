// The card's interrupt, its DPC, the card status it leaves, and the mailbox
// read and write requests.
#include <cstring>

#include "kvwdm2k.h"

namespace kvwdm2k {
namespace {

const uint16_t kCardErrors[24] = {200, 220, 216, 204, 205, 213, 209, 206, 200, 201, 202, 210,
                                  208, 211, 212, 214, 207, 215, 203, 217, 218, 219, 216, 220};

struct Ring_take {
  Device_extension* ext;
  Ring_entry entry;
};

// Under the interrupt lock: the oldest pair the interrupt routine left.
uint8_t KN_CALL take_from_ring(void* context) {
  auto* t = static_cast<Ring_take*>(context);
  Device_extension* ext = t->ext;
  if (ext->ring_count == 0) return 0;
  t->entry = ext->ring[ext->ring_head];
  ext->ring_head = (ext->ring_head + 1) % kInterruptRingSize;
  ext->ring_count--;
  return 1;
}

void handle_interrupt(Device_extension* ext, uint32_t cause, uint32_t word) {
  if (cause & kCauseMailbox) {
    if (word & 0x8000) {
      ext->requests_pending--;
      ext->error_pending = 1;
      if (kn::Event* e = ext->user_events[0]) ext->error_notification_overrun = kn::set_event(e, 0, false) ? 1 : 0;
      ext->card_status = Translate_card_error(ext, word & 0x7FFF);
    } else {
      Count_frame_interrupt(ext);
      Record_card_status(ext, word);
      if (ext->mailbox_state == 2) ext->mailbox_state = 0;
    }
  }
  if (cause & kCauseExtended)
    kn::debug_print("%s = Extended Status - Mailbox2Data (0x%04x)\n", "QvPciDpcRoutine", word);
}

kn::Status busy_or_idle(Device_extension* ext) {
  ext->mailbox_state = (read_register(ext, kRegIdentity) & kBusyBit) ? 2 : 0;
  return kn::kSuccess;
}

}  // namespace

bool Is_error_status(uint32_t status) {
  switch (status) {
    case 0:
    case 100:
    case 101:
    case 102:
    case 103:
    case 200:
    case 203:
      return false;
    default:
      return true;
  }
}

uint32_t Translate_card_error(Device_extension* ext, uint32_t index) {
  uint32_t value = index < 24 ? kCardErrors[index] : 220;
  if (!Is_error_status(value) && ext->acquisition_state == kStateRunning) ext->acquisition_state = kStateAnswered;
  return value;
}

void Record_card_status(Device_extension* ext, uint32_t word) {
  if (word == 0) {
    if (ext->abort_pending) {
      ext->abort_pending = 0;
      if (ext->user_events[3]) kn::set_event(ext->user_events[3], 0, false);
    } else if (!ext->split_mode) {
      ext->acquisition_state = kStateFinished;
    }
    return;
  }
  static const uint16_t kFlags[8] = {104, 115, 106, 112, 107, 114, 115, 104};
  for (int bit = 0; bit < 8; ++bit) {
    if (word & (1u << bit)) {
      ext->card_status = kFlags[bit];
      return;
    }
  }
  ext->card_status = word;
}

void Count_frame_interrupt(Device_extension* ext) {
  uint32_t mode = ext->split_mode;
  if (!mode) return;
  if (ext->split_toggle) {
    if (mode == 1 || mode == 3) ext->frame_counter1++;
    if (mode == 3) ext->split_toggle = 0;
  } else {
    if (mode == 2 || mode == 3) ext->frame_counter2++;
    if (mode == 3) ext->split_toggle = 1;
  }
}

extern "C" uint8_t KN_CALL Interrupt_service(kn::Interrupt*, void* context) {
  auto* ext = static_cast<Device_extension*>(context);
  uint32_t status = read_register(ext, kRegInterruptStatus);
  if (!(status & kInterruptMine)) return 0;
  uint32_t cause = read_register(ext, kRegCause);
  write_register(ext, kRegInterruptStatus, status);
  if (cause & (kCauseMailbox | kCauseExtended)) {
    uint32_t word = read_register(ext, kRegMailboxWord);
    // Each interrupt's pair waits in the ring: a DPC already queued runs once for all.
    if (ext->ring_count < kInterruptRingSize) {
      ext->ring[(ext->ring_head + ext->ring_count) % kInterruptRingSize] = Ring_entry{cause, word};
      ext->ring_count++;
    } else {
      ext->ring_overflows++;
    }
    kn::insert_queue_dpc(&ext->dpc, reinterpret_cast<void*>(cause), reinterpret_cast<void*>(word));
  }
  return 1;
}

extern "C" void KN_CALL QvPciDpcRoutine(kn::Dpc*, void* context, void*, void*) {
  auto* ext = static_cast<Device_extension*>(context);
  Ring_take t{ext, {}};
  while (ext->interrupt && kn::synchronize_execution(ext->interrupt, take_from_ring, &t))
    handle_interrupt(ext, t.entry.cause, t.entry.word);
}

extern "C" kn::Status KN_CALL Dispatch_read(kn::DeviceObject* device, kn::Request* request) {
  auto* ext = static_cast<Device_extension*>(device->extension);
  if (!ext->started) return complete(request, kn::kDeviceNotReady);
  uint32_t length = kn::current_stack(request)->parameters.read.length;
  if (ext->user_events[0]) kn::clear_event(ext->user_events[0]);
  ext->requests_pending++;
  ext->error_pending = 0;
  busy_or_idle(ext);
  if (length == 0) return complete(request, kn::kSuccess);
  if (ext->mailbox_state == 2) return complete(request, kBusyStatus);
  if (length > kMailboxBytes) return complete(request, kn::kUnsuccessful);
  uint32_t words = (length + 3) / 4;
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t w = read_range(ext, 1);
    for (uint32_t b = 0; b < 4 && 4 * i + b < length; ++b)
      ext->mailbox_buffer[4 * i + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
  }
  memcpy(request->system_buffer, ext->mailbox_buffer, length);
  return complete(request, kn::kSuccess, length);
}

extern "C" kn::Status KN_CALL Dispatch_write(kn::DeviceObject* device, kn::Request* request) {
  auto* ext = static_cast<Device_extension*>(device->extension);
  if (!ext->started) return complete(request, kn::kDeviceNotReady);
  uint32_t length = kn::current_stack(request)->parameters.write.length;
  if (ext->user_events[0]) kn::clear_event(ext->user_events[0]);
  ext->error_pending = 0;
  ext->requests_pending++;
  if (length >= kMailboxBytes) return complete(request, kn::kUnsuccessful);
  if (length == 0) return complete(request, kn::kSuccess);
  // A message shorter than its command byte and length field cannot be sent.
  if (length < 3) return complete(request, kn::kUnsuccessful);
  if (ext->mailbox_state == 2) return complete(request, kBusyStatus);
  if (ext->mailbox_state == 1) ext->mailbox_state = 2;
  memset(ext->mailbox_buffer, 0, kMailboxBytes);
  memcpy(ext->mailbox_buffer, request->system_buffer, length);
  ext->mailbox_buffer[1] = static_cast<uint8_t>((length - 3) >> 8);
  ext->mailbox_buffer[2] = static_cast<uint8_t>(length - 3);
  uint32_t words = (length + 3) / 4;
  for (uint32_t i = 0; i < words; ++i) {
    const uint8_t* p = ext->mailbox_buffer + 4 * i;
    write_range(ext, 1, (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
  }
  return complete(request, kn::kSuccess, 4 * words);
}

}  // namespace kvwdm2k
