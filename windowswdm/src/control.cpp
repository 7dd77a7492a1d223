// I/O control requests: the table of codes, dispatch with its checks, and the
// handlers of camera open and close, status, abort, texts, settings,
// identification, the command mailbox, counters and state requests.
#include <cstring>

#include "control_codes.h"
#include "kvwdm2k.h"

namespace kvwdm2k {
namespace {

// Answers the driver's control requests. Dispatch_device_control checks that the card is started,
// looks the code up in kControlCodes, checks camera state and buffer sizes, runs the entry's
// handler and completes the request. Handlers therefore fill in r.out and r.information and return
// a status, but never complete a request. They share Device_extension: opening resets it and
// references four caller events, closing gives buffers and events back. For buffered codes input
// and output are one system buffer, so a handler must read its input before writing its answer.
const char kBanner[] =
    "kvwdm2k PCI camera card driver, Version 1.3\r\n"
    "Copyright (c) Vantix imaging systems. All rights reserved.\r\n";

// memcpy keeps these helpers free of any alignment demand on the caller's bytes; values are stored
// in the machine's own byte order.
void put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
uint16_t get16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

// Writes two bytes without looking at r.out_length, so a code answered this way needs a
// least_output of 2 in the table.
kn::Status answer16(Control_request& r, uint16_t value) {
  put16(r.out, value);
  r.information = 2;
  return kn::kSuccess;
}

// The handle is looked up as a user mode one, so the caller's own access rights and the object
// type are checked. It has meaning only in the calling process, so this must run in the caller's
// context. On success the event carries a reference that forget_user_events drops later.
kn::Status CamReferenceUserEvent(uint32_t handle, kn::Event** event) {
  static const char kName[] = "CamReferenceUserEvent";
  kn::debug_print("DRV: FUNCTION:%s - Entry\n", kName);
  kn::Status s = kn::reference_object_by_handle(handle, kn::kEventModifyState, kn::kEventObject, kn::kUserMode, event);
  if (!kn::succeeded(s)) {
    *event = nullptr;
    kn::debug_print("DRV: FUNCTION:%s - ObjReferenceObjectByHandleFailed - Status(%d)\n", kName, s);
  }
  kn::debug_print("DRV: FUNCTION:%s - Exit\n", kName);
  return s;
}

// The request itself succeeds in every case; the outcome is the 16-bit answer: 0 for opened, 50
// for already open, 198 when an event could not be referenced.
kn::Status PD_CAM_OPEN_Handler(Device_extension* ext, Control_request& r) {
  static const char kName[] = "PD_CAM_OPEN_Handler";
  write_register(ext, kRegControl, kControlOpenFirst);
  // Leaving here keeps the running camera's events and bookkeeping as they are. The control
  // register above has been written by then.
  if (ext->camera_open) {
    kn::debug_print("DRV: %s: Camera already open - please close first\n", kName);
    return answer16(r, 50);
  }
  bool referenced = true;
  // Handles lie at input offsets 4, 8, 12 and 16, which is why the table asks for 20 bytes. The
  // loop goes on after a failure, so each slot ends up holding either a referenced event or null.
  for (int i = 0; i < 4; ++i) {
    if (!kn::succeeded(CamReferenceUserEvent(get32(r.in + 4 + 4 * i), &ext->user_events[i]))) referenced = false;
  }
  // One bad handle gives up all four: the references that did succeed are dropped, and camera_open
  // stays 0 below.
  if (!referenced) {
    forget_user_events(ext);
    kn::debug_print("DRV: %s: Referencing one or more user mode events failed\n", kName);
  }
  memset(ext->common_buffer, 0, kCommonBufferBytes);
  ext->entry_count = 0;
  ext->bytes_done = ext->total_bytes = 0;
  ext->dma_position = ext->frame_counter = 0;
  ext->last_status = ext->last_state = 0;
  ext->card_status = ext->acquisition_state = ext->mailbox_state = 0;
  // No halved frame count equals -1, so the first count read after opening is printed, even 0.
  ext->printed_frame_count = -1;
  ext->setting_a = ext->setting_b = 1000;
  write_register(ext, kRegOpen, kOpenValue);
  write_register(ext, kRegControl, kControlOpenLast);
  write_register(ext, kRegInterruptStatus, kInterruptStatusOpen);
  ext->camera_open = referenced ? 1 : 0;
  return answer16(r, referenced ? 0 : 198);
}

// Needs an open camera, as the table does not serve it before open: a second close gets
// kFileClosed from the dispatch.
kn::Status Close_camera(Device_extension* ext, Control_request&) {
  ext->camera_open = 0;
  release_acquisition(ext);
  ext->entry_count = 0;
  forget_user_events(ext);
  return kn::kSuccess;
}

kn::Status Nothing(Device_extension*, Control_request&) { return kn::kSuccess; }

// Answers three 32-bit values: state, bytes done in the current buffer, and frames. Without split
// mode the position and count come from the card's registers; in split mode they come from the
// extension alone.
kn::Status PD_GET_IMAGE_DATA_STATUS_Handler(Device_extension* ext, Control_request& r) {
  static const char kName[] = "PD_GET_IMAGE_DATA_STATUS_Handler";
  uint32_t frames;
  if (!ext->split_mode) {
    uint32_t cause = read_register(ext, kRegCause);
    // A register is read only while all bits of its mask are set in the cause value; otherwise the
    // last value kept in the extension is used again.
    if ((cause & kCausePositionValid) == kCausePositionValid) ext->dma_position = read_register(ext, kRegDmaPosition);
    if ((cause & kCauseCounterValid) == kCauseCounterValid) {
      uint32_t count = read_register(ext, kRegFrameCounter);
      // The card's count is twice the frame number: 7 gives 3, and an odd step in between does not
      // show as a new frame.
      if (count > 0) count /= 2;
      ext->frame_counter = count;
      if (static_cast<int32_t>(count) != ext->printed_frame_count) {
        kn::debug_print("DRV: %s: nFrameCount(%10u)\n", kName, count);
        ext->printed_frame_count = static_cast<int32_t>(count);
      }
    }
    frames = ext->frame_counter;
  } else {
    frames = ext->frame_counter2;
  }
  // Frames per buffer of 0 gives no frame position: the DMA position tells the bytes.
  if (ext->frame_size && ext->frames_per_buffer) {
    // With a frame size of 256 and 4 frames per buffer, frame 6 gives 256 * (6 % 4) = 512 bytes.
    // Frame 8 gives 0, as a new buffer starts there.
    ext->bytes_done = ext->frame_size * (frames % ext->frames_per_buffer);
  } else {
    bool beyond = false;
    uint32_t before = entries_before_position(ext, ext->dma_position, &beyond);
    // A position of 0, or one beyond the list, counts as the whole transfer; any other gives the
    // bytes of the entries before it.
    ext->bytes_done = (ext->dma_position == 0 || beyond) ? ext->total_bytes : before;
  }
  if (ext->card_status > 0 && ext->mailbox_state == 2) ext->mailbox_state = 0;
  ext->last_status = ext->card_status;
  ext->last_state = ext->acquisition_state;
  // An error status from the card takes the place of the acquisition state, so the caller has a
  // single value to test.
  put32(r.out, Is_error_status(ext->card_status) ? ext->card_status : ext->acquisition_state);
  put32(r.out + 4, ext->bytes_done);
  put32(r.out + 8, frames);
  r.information = 12;
  return kn::kSuccess;
}

kn::Status Abort(Device_extension* ext, Control_request&) {
  // Cleared before the command goes out, so that a signal set after it is not wiped.
  if (ext->user_events[3]) kn::clear_event(ext->user_events[3]);
  // Inside the region the thread cannot be suspended between the register write and the flag.
  kn::enter_critical_region();
  write_register(ext, kRegCommand, kAbortCommand);
  ext->abort_pending = 1;
  kn::leave_critical_region();
  return kn::kSuccess;
}

kn::Status Version_text(Device_extension*, Control_request& r) {
  // The table sets no least output here, so a length of 0 must be caught: cap - 1 below would wrap
  // around.
  if (r.out_length == 0) return kn::kSuccess;
  uint32_t cap = r.out_length < 255 ? r.out_length : 255;
  // Zero behind the text: no byte of the buffer goes back unwritten.
  memset(r.out, 0, cap);
  size_t n = strlen(kBanner);
  // Keeps one byte for the closing zero. A 10-byte buffer gets 9 characters and a zero; a 300-byte
  // one gets the 105 characters and zeros up to 255.
  if (n > cap - 1) n = cap - 1;
  memcpy(r.out, kBanner, n);
  r.information = cap;
  return kn::kSuccess;
}

kn::Status Fixed_number(Device_extension*, Control_request& r) { return answer16(r, 128); }
kn::Status Get_setting_a(Device_extension* ext, Control_request& r) { return answer16(r, ext->setting_a); }
kn::Status Get_setting_b(Device_extension* ext, Control_request& r) { return answer16(r, ext->setting_b); }
kn::Status Set_setting_a(Device_extension* ext, Control_request& r) {
  ext->setting_a = get16(r.in);
  return kn::kSuccess;
}
kn::Status Set_setting_b(Device_extension* ext, Control_request& r) {
  ext->setting_b = get16(r.in);
  return kn::kSuccess;
}

// Served before the camera is open. The low 24 bits of the register follow the fixed word, lowest
// byte first: 0x00123456 gives 56 34 12. The last byte is written as 0 because all six go back.
kn::Status Card_identification(Device_extension* ext, Control_request& r) {
  uint32_t id = read_register(ext, kRegIdentity);
  put16(r.out, 0x0210);
  r.out[2] = static_cast<uint8_t>(id);
  r.out[3] = static_cast<uint8_t>(id >> 8);
  r.out[4] = static_cast<uint8_t>(id >> 16);
  r.out[5] = 0;
  r.information = 6;
  return kn::kSuccess;
}

// Command mailbox: the command, then each 16-bit word of the caller's buffer.
kn::Status command_words(Device_extension* ext, Control_request& r, bool has_command, uint32_t command,
                         bool words) {
  // The command must reach the mailbox before its words. Each 16-bit word goes out as its own
  // 32-bit port write with the upper half zero.
  if (has_command) write_range(ext, 3, command);
  if (words && r.mdl) {
    const uint8_t* p = static_cast<const uint8_t*>(kn::mdl_system_address(r.mdl));
    // Halving drops an odd last byte: 5 bytes send 2 words. If the buffer cannot be mapped, p is
    // null and no word is sent.
    uint32_t count = kn::mdl_byte_count(r.mdl) / 2;
    for (uint32_t i = 0; p && i < count; ++i) write_range(ext, 3, get16(p + 2 * i));
  }
  return kn::kSuccess;
}
kn::Status Command_76(Device_extension* ext, Control_request& r) { return command_words(ext, r, true, 76, true); }
kn::Status Command_66(Device_extension* ext, Control_request& r) { return command_words(ext, r, true, 66, true); }
kn::Status Command_70(Device_extension* ext, Control_request& r) { return command_words(ext, r, true, 70, false); }
kn::Status Command_words(Device_extension* ext, Control_request& r) {
  return command_words(ext, r, false, 0, true);
}
kn::Status Command_69(Device_extension* ext, Control_request& r) { return command_words(ext, r, true, 69, true); }

kn::Status Reset_frame_counters(Device_extension* ext, Control_request&) {
  ext->frame_counter1 = ext->frame_counter2 = 0;
  return kn::kSuccess;
}

// The second counter comes first in the answer. It is also the one the image status reports as
// frames in split mode.
kn::Status Frame_counters(Device_extension* ext, Control_request& r) {
  put32(r.out, ext->frame_counter2);
  put32(r.out + 4, ext->frame_counter1);
  r.information = 8;
  return kn::kSuccess;
}

// Changes the recorded state alone; no register is written, so the card is not told.
kn::Status Set_finished(Device_extension* ext, Control_request&) {
  ext->acquisition_state = kStateFinished;
  return kn::kSuccess;
}

// The status is the whole answer: success means an error is pending. Notification_overrun works
// the other way round, with failure meaning an overrun.
kn::Status Error_pending(Device_extension* ext, Control_request&) {
  return ext->error_pending ? kn::kSuccess : kn::kUnsuccessful;
}

// Resets the bookkeeping; the acquisition's buffers stay locked.
kn::Status Reset_bookkeeping(Device_extension* ext, Control_request& r) {
  ext->acquisition_state = ext->card_status = kStateFinished;
  ext->bytes_done = ext->total_bytes = 0;
  ext->frame_counter = ext->dma_position = 0;
  // Zero here sends the next image status down its DMA position path instead of the frame
  // arithmetic.
  ext->frame_size = ext->frames_per_buffer = 0;
  ext->mailbox_state = 0;
  ext->printed_frame_count = -1;
  return answer16(r, 0);
}

kn::Status Notification_overrun(Device_extension* ext, Control_request&) {
  return ext->error_notification_overrun ? kn::kUnsuccessful : kn::kSuccess;
}

constexpr uint8_t B = kn::kMethodBuffered;
constexpr uint8_t D = kn::kMethodInDirect;

}  // namespace

// The order is part of the lookup: find_control_code takes function - 0xFA1 as the index, so 0xFA5
// must be entry 4 and no number may be left out. Direct codes need a least_output of 0, because
// the dispatch gives them no output buffer.
const Control_code kControlCodes[] = {
    {0xFA1, B, false, 0, 0, "close camera", Close_camera},
    {0xFA2, B, true, 20, 2, "open camera", PD_CAM_OPEN_Handler},
    {0xFA3, B, false, 0, 0, "nothing", Nothing},
    {0xFA4, B, false, 0, 0, "nothing", Nothing},
    {0xFA5, B, false, 0, 12, "image data status", PD_GET_IMAGE_DATA_STATUS_Handler},
    {0xFA6, B, false, 0, 0, "abort", Abort},
    {0xFA7, D, false, 4, 0, "start acquisition", Start_acquisition},
    {0xFA8, B, false, 0, 0, "version text", Version_text},
    {0xFA9, B, false, 0, 2, "fixed number", Fixed_number},
    {0xFAA, B, false, 0, 0, "nothing", Nothing},
    {0xFAB, B, false, 0, 2, "get setting A", Get_setting_a},
    {0xFAC, B, false, 2, 0, "set setting A", Set_setting_a},
    {0xFAD, B, false, 0, 2, "get setting B", Get_setting_b},
    {0xFAE, B, false, 2, 0, "set setting B", Set_setting_b},
    {0xFAF, B, true, 0, 6, "card identification", Card_identification},
    {0xFB0, D, false, 0, 0, "append buffer", Append_buffer},
    {0xFB1, B, false, 16, 0, "split per frame", Split_scatter_list},
    {0xFB2, D, true, 0, 0, "command 76", Command_76},
    {0xFB3, D, false, 0, 0, "command 66", Command_66},
    {0xFB4, B, false, 0, 0, "command 70", Command_70},
    {0xFB5, D, false, 0, 0, "command words", Command_words},
    {0xFB6, D, false, 0, 0, "command 69", Command_69},
    {0xFB7, B, false, 0, 0, "reset frame counters", Reset_frame_counters},
    {0xFB8, B, false, 0, 8, "frame counters", Frame_counters},
    {0xFB9, B, false, 0, 0, "copy scatter list", Copy_scatter_list},
    {0xFBA, B, false, 0, 0, "set finished", Set_finished},
    {0xFBB, B, false, 0, 0, "error pending", Error_pending},
    {0xFBC, B, false, 0, 2, "reset bookkeeping", Reset_bookkeeping},
    {0xFBD, B, false, 0, 0, "notification overrun", Notification_overrun},
};
const size_t kControlCodeCount = sizeof kControlCodes / sizeof kControlCodes[0];
// 0xFA1 to 0xFBD is 29 functions; adding or dropping an entry stops the build until this number is
// changed too.
static_assert(sizeof kControlCodes / sizeof kControlCodes[0] == 29);

const Control_code* find_control_code(uint32_t code) {
  uint32_t function = kn::control_function(code);
  if (function < 0xFA1 || function >= 0xFA1 + kControlCodeCount) return nullptr;
  const Control_code& c = kControlCodes[function - 0xFA1];
  // Comparing the whole code also refuses a known function sent with another transfer method,
  // access or device type, so a handler gets the kind of buffer its entry names.
  return code_of(c) == code ? &c : nullptr;
}

extern "C" kn::Status KN_CALL Dispatch_device_control(kn::DeviceObject* device, kn::Request* request) {
  auto* ext = static_cast<Device_extension*>(device->extension);
  kn::StackLocation* s = kn::current_stack(request);
  // A card that is not started has no ports, interrupt or common buffer to touch.
  if (!ext->started) return complete(request, kn::kDeviceNotReady);
  const Control_code* c = find_control_code(s->parameters.control.code);
  if (!c) return complete(request, kn::kInvalidParameter);
  if (!ext->camera_open && !c->before_open) return complete(request, kn::kFileClosed);
  Control_request r{};
  r.code = s->parameters.control.code;
  r.in_length = s->parameters.control.input_length;
  r.in = static_cast<const uint8_t*>(request->system_buffer);
  if (c->method == kn::kMethodBuffered) {
    r.out_length = s->parameters.control.output_length;
    r.out = static_cast<uint8_t*>(request->system_buffer);
  }
  r.mdl = request->mdl;
  // After this a handler may use its least input and output without checks. Beyond those, lengths
  // may be 0 and pointers null.
  if (r.in_length < c->least_input || r.out_length < c->least_output || (c->least_input && !r.in) ||
      (c->least_output && !r.out))
    return complete(request, kn::kBufferTooSmall);
  // A direct request of length 0 comes without an MDL and is refused here.
  if (c->method != kn::kMethodBuffered && !r.mdl) return complete(request, kn::kInvalidParameter);
  kn::Status status = c->handler(ext, r);
  // The count must not exceed the caller's buffer, since it decides how many bytes are copied
  // back. For direct codes out_length is 0, so they report 0.
  if (r.information > r.out_length) r.information = r.out_length;
  return complete(request, status, r.information);
}

}  // namespace kvwdm2k
