// Port type 24: the USB 2 link of the Nelto camera. Register channel on pipes
// 5 (out) and 4 (in) with 4-byte items, block channel on pipes 1 (out) and 0
// (in), frame data alternating on pipes 2 and 3.
#include <cstring>

#include "platform/os.h"
#include "usb2_link.h"

namespace dorvik {
namespace {

using namespace usb2;

Modules g_modules;  // this type's use counts and module handles

const uint32_t kPipeOrder[6] = {4, 5, 2, 3, 1, 0};

// Block commands 2 and 6 carry the frame length in 16-bit words.
void send_frame_length(Link* l) {
  uint32_t words = l->frame_size / 2;
  for (uint8_t code : {uint8_t{2}, uint8_t{6}}) {
    uint8_t msg[11] = {code, 0, 0, 4, 0, 0, 0, static_cast<uint8_t>(words), static_cast<uint8_t>(words >> 8),
                       static_cast<uint8_t>(words >> 16), static_cast<uint8_t>(words >> 24)};
    pipe_write(l, 1, msg, sizeof msg, kUsbdNoTimeout);
  }
}

const Kind kNelto = {
    6,            // pipes
    {2, 3},       // data pipes
    true,         // frames alternate between them
    4000,         // time-out chunk / 4000 + 1000 ms
    true,         // error 170 fails a transfer too
    true,         // one frame per start in a single-frame ring
    true,         // overrun query 0xAE
    false,        // thread-ended event resets itself
    8000,         // start code waits 8000 ms for the armed reads
    send_frame_length,
};

const char* classname(P) { return "NELTO"; }
u32 initialize(P p) {
  Link* l = link_of(p);
  if (!l->pipes_open) {
    if (l->device_number == 0) l->device_number = 1;
    if (!l->device) l->device = fn().open_device(l->device_number, kUsbdOverlappedFlag, &kGuid);
    if (!l->device || !open_pipes(l, kPipeOrder, 6)) return 0;
    l->pipes_open = true;
  }
  uint32_t frame, buffer;
  bool running, idle;
  {
    std::lock_guard<std::mutex> g(l->state);
    frame = l->frame_size;
    buffer = l->buffer_size;
    running = l->running;
    idle = l->idle;
  }
  if (!running && frame != 0 && buffer != 0) {
    if (!start_thread(l)) return 0;
  } else if (running && buffer != l->applied_buffer_size) {
    if (idle) {
      stop_thread(l);
      if (!start_thread(l)) return 0;
    }
    l->applied_frame_size = frame;
    l->applied_buffer_size = buffer;
  }
  if (frame != l->applied_frame_size) {
    l->applied_frame_size = frame;
    l->applied_buffer_size = buffer;
    send_frame_length(l);
  }
  return 1;
}

// ---- Register channel ------------------------------------------------------------

void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

u32 register_read(Link* l, u32 reg) {
  uint8_t cmd[8] = {1, 0, 0, 0, 3, 0, 0, 0};
  put16(cmd + 2, reg);
  uint8_t reply[2] = {};
  if (!command_read(l, 4, reply, 2, 5, cmd, 8)) return 0;  // not answered: the zero reply
  return reply[0] | (reply[1] << 8);
}

// ---- Block channel ------------------------------------------------------------------

void block_header(uint8_t* h, u32 code, u32 address, u32 count) {
  h[0] = static_cast<uint8_t>(code);
  put16(h + 1, address);
  h[3] = static_cast<uint8_t>(count);
  h[4] = static_cast<uint8_t>(count >> 8);
  h[5] = static_cast<uint8_t>(count >> 16);
  h[6] = static_cast<uint8_t>(count >> 24);
}

u32 input(P p, u32 reg) {
  Link* l = link_of(p);
  const u32 code = reg & 0xFF;
  if (reg == 64 && !present(l)) return 0;
  if (code >= 32) {
    if (code == 0x32) {
      uint8_t b = 0;
      vendor_in(l, 0xF0, &b, 1);  // flush
      if (!start_stream(l)) return 0;
    }
    return register_read(l, reg & 0xFFFF);
  }
  if (code == 11) return 16;
  uint8_t h[7];
  block_header(h, code, reg >> 16, 4);
  uint8_t reply[4] = {};
  if (!command_read(l, 0, reply, 4, 1, h, 7)) return 0;
  return reply[0] | (reply[1] << 8) | (reply[2] << 16) | (static_cast<uint32_t>(reply[3]) << 24);
}

u32 output(P p, u32 reg, u32 value) {
  Link* l = link_of(p);
  if (reg == 64 && !present(l)) return 0;
  if (reg < 32) {
    if (reg == 10) return 1;
    uint8_t msg[8] = {static_cast<uint8_t>(reg), 0, 0, 4, 0, 0, static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value)};
    return pipe_write(l, 1, msg, 8, kUsbdNoTimeout);
  }
  uint8_t cmd[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  put16(cmd + 2, reg);
  put16(cmd + 6, value);
  return pipe_write(l, 5, cmd, 8, 10000);
}

u32 input_multiple(P p, u32 reg, void* buffer, u32 count) {
  Link* l = link_of(p);
  const u32 code = reg & 0xFF;
  if (code == 0 || code >= 32) return collect_bytes(l);
  if (!buffer && count) return 0;
  uint8_t h[7];
  block_header(h, code, reg >> 16, count);
  // A block read that is not answered in time is cancelled and fails.
  return command_read(l, 0, buffer, count, 1, h, 7) ? 1 : 0;
}

// The longest block or register stream one call sends; longer is refused
// (the message sizes are computed in 32 bits).
constexpr u32 kMaxStream = 0x1000000;

u32 output_multiple(P p, u32 reg, const void* buffer, u32 count) {
  Link* l = link_of(p);
  if ((!buffer && count) || count > kMaxStream) return 0;
  const auto* data = static_cast<const uint8_t*>(buffer);
  const u32 code = reg & 0xFF;
  if (code >= 32) {
    std::vector<uint8_t> frame(4 + 4 * static_cast<size_t>(count));
    frame[0] = 1;
    put16(frame.data() + 2, reg & 0xFFFF);
    for (u32 i = 0; i < count; ++i) {
      frame[4 + 4 * i] = 2;
      frame[4 + 4 * i + 2] = data[i];
    }
    pipe_write(l, 5, frame.data(), static_cast<uint32_t>(frame.size()), kUsbdNoTimeout);
    return count;
  }
  uint8_t h[7];
  block_header(h, code, reg >> 16, count);
  if (code == 8) {
    pipe_write(l, 1, h, 7, kUsbdNoTimeout);
    if (count) pipe_write(l, 1, data, count, kUsbdNoTimeout);
    return count;
  }
  std::vector<uint8_t> msg(7 + static_cast<size_t>(count));
  memcpy(msg.data(), h, 7);
  if (count) memcpy(msg.data() + 7, data, count);
  // One message in parts of at most 64 bytes; a part that moves nothing ends it.
  size_t done = 0;
  while (done < msg.size()) {
    uint32_t part = static_cast<uint32_t>(msg.size() - done < 64 ? msg.size() - done : 64);
    uint32_t put = pipe_write(l, 1, msg.data() + done, part, kUsbdNoTimeout);
    if (put == 0) break;
    done += put;
  }
  return count;
}

u32 flush(P p, u32) {
  uint8_t b = 0;
  return vendor_in(link_of(p), 0xF0, &b, 1);
}


uint16_t packet_size(Link* l) {
  uint8_t ep[kUsbEndpointDescriptorBytes] = {};
  if (!fn().get_endpoint_descriptor(l->device, 2, ep)) return 0;
  return static_cast<uint16_t>(ep[4] | (ep[5] << 8));
}

}  // namespace

Physical_port* create_nelto_port(uint32_t device_number) {
  Physical_port* p = create_common(&kNelto, &g_modules, device_number);
  if (!p) return nullptr;
  install_link_methods(p, {classname, initialize, link_reset_interface, flush, destroy, input, output,
                           link_set_address, input_multiple, output_multiple, link_bytes_waiting, link_set_hook,
                           link_get_hook});
  Link* l = link_of(p);
  uint8_t d[kUsbDeviceDescriptorBytes] = {};
  if (!fn().get_device_descriptor(l->device, d) || (d[10] | (d[11] << 8)) != 0xA026) {
    destroy(p);
    return nullptr;
  }
  uint16_t size = packet_size(l);
  for (int attempt = 0; size <= 64 && attempt < 5; ++attempt) {
    // Full speed: ask the camera to come back at high speed.
    uint8_t b = 0;
    fn().request_in(l->device, 2, 0, 0xA8, 0, 0, &b, 1);
    fn().close_device(l->device);
    l->device = fn().open_device(l->device_number == 0 ? 1 : l->device_number, kUsbdOverlappedFlag, &kGuid);
    os::sleep_ms(3000);
    size = l->device ? packet_size(l) : 0;
    if (size == 512) break;
  }
  if (size != 512 || !create_named_events(l)) {
    destroy(p);
    return nullptr;
  }
  l->packet_size = size;
  l->overwrite_mode = 2;
  uint8_t stage[2] = {};
  fn().request_out(l->device, 2, 0, 0xAF, 0, 0, stage, 2);
  fn().close_device(l->device);
  l->device = 0;
  l->alive = true;
  return p;
}

}  // namespace dorvik
