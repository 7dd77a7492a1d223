// Port type 21: the FX2 USB 2 camera link. Commands on pipe 2 and replies on
// pipe 1 with 3-byte items; frame data on pipe 0, frames strictly in turn.
#include <vector>

#include "platform/os.h"
#include "usb2_link.h"

namespace dorvik {
namespace {

using namespace usb2;

Modules g_modules;  // this type's use counts and module handles, apart from type 24's

const uint32_t kPipeOrder[3] = {1, 2, 0};

const Kind kFx2 = {
    3,        // pipes
    {0, 0},   // data pipe 0
    false,    // one data pipe
    2000,     // time-out chunk / 2000 + 1000 ms
    false,    // only error 31 fails a transfer
    false,    // frames go on in turn whatever the ring
    false,    // no overrun query: a quiet period is the overrun
    true,     // thread-ended event stays set
    5000,     // start code waits 5000 ms for the armed reads
    nullptr,  // the frame length goes through registers at Initialize
};

const char* classname(P) { return "ZyFX2"; }
u32 write_register(Link* l, u32 reg, u32 value) {
  uint8_t cmd[6] = {1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 2, static_cast<uint8_t>(value),
                    static_cast<uint8_t>(value >> 8)};
  return pipe_write(l, 2, cmd, 6, 10000);
}

u32 read_register(Link* l, u32 reg) {
  uint8_t cmd[6] = {1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 3, 0, 0};
  uint8_t reply[2] = {};
  if (!command_read(l, 1, reply, 2, 2, cmd, 6)) return 0;  // not answered: the zero reply
  return reply[0] | (reply[1] << 8);
}

// The camera's transfer: frame size in registers 16/18, packet length by 0xF2.
void program_transfer(Link* l, uint32_t frame) {
  write_register(l, 20, 256);
  write_register(l, 16, frame & 0xFFFF);
  write_register(l, 18, frame >> 16);
  write_register(l, 20, 1);
  uint8_t stage[8] = {};
  if (frame < 512) {
    vendor_out(l, 0xF2, frame & 0xFFFF, stage, 8);
    write_register(l, 22, 0);
  } else {
    vendor_out(l, 0xF2, l->packet_size, stage, 8);
    write_register(l, 22, l->packet_size != 0 && frame % l->packet_size != 0 ? 1 : 0);
  }
}

u32 initialize(P p) {
  Link* l = link_of(p);
  if (!l->pipes_open) {
    if (l->device_number == 0) l->device_number = 1;
    if (!l->device) l->device = fn().open_device(l->device_number, kUsbdOverlappedFlag, &kGuid);
    if (!l->device || !open_pipes(l, kPipeOrder, 3)) return 0;
    l->pipes_open = true;
  }
  uint32_t frame, buffer;
  bool running;
  {
    std::lock_guard<std::mutex> g(l->state);
    frame = l->frame_size;
    buffer = l->buffer_size;
    running = l->running;
  }
  if (!running && frame != 0 && buffer != 0 && !start_thread(l)) return 0;
  if (frame != l->applied_frame_size) {
    l->applied_frame_size = frame;
    l->applied_buffer_size = buffer;
    program_transfer(l, frame);
  }
  return 1;
}

u32 input(P p, u32 reg) {
  Link* l = link_of(p);
  if (reg == 64 && !present(l)) return 0;
  if (reg == 0x32) {
    // Start: flush, a new ring, register 20 <- 1, the thread's reads armed.
    uint8_t stage[8] = {};
    vendor_out(l, 0xF0, 0, stage, 8);
    {
      std::lock_guard<std::mutex> g(l->state);
      if (l->frame_size == 0 || l->buffer_size < l->frame_size || l->host_buffer == 0) return 0;
    }
    write_register(l, 20, 1);
    if (!start_stream(l)) return 0;
  }
  return read_register(l, reg & 0xFFFF);
}

u32 output(P p, u32 reg, u32 value) {
  Link* l = link_of(p);
  if (reg == 64 && !present(l)) return 0;
  return write_register(l, reg & 0xFFFF, value);
}

u32 input_multiple(P p, u32, void*, u32) { return collect_bytes(link_of(p)); }

u32 output_multiple(P p, u32 reg, const void* buffer, u32 count) {
  if ((!buffer && count) || count > 0x1000000) return 0;  // the stream's size is computed in 32 bits
  const auto* data = static_cast<const uint8_t*>(buffer);
  std::vector<uint8_t> frame(3 + 3 * static_cast<size_t>(count));
  frame[0] = 1;
  frame[1] = static_cast<uint8_t>(reg);
  frame[2] = static_cast<uint8_t>(reg >> 8);
  for (u32 i = 0; i < count; ++i) {
    frame[3 + 3 * i] = 2;
    frame[3 + 3 * i + 1] = data[i];
  }
  pipe_write(link_of(p), 2, frame.data(), static_cast<uint32_t>(frame.size()), kUsbdNoTimeout);
  return 0;
}

u32 flush(P p, u32) {
  uint8_t stage[8] = {};
  return vendor_out(link_of(p), 0xF0, 0, stage, 8);
}

}  // namespace

Physical_port* create_fx2_port(uint32_t device_number) {
  Physical_port* p = create_common(&kFx2, &g_modules, device_number);
  if (!p) return nullptr;
  install_link_methods(p, {classname, initialize, link_reset_interface, flush, destroy, input, output,
                           link_set_address, input_multiple, output_multiple, link_bytes_waiting, link_set_hook,
                           link_get_hook});
  Link* l = link_of(p);
  uint8_t d[kUsbDeviceDescriptorBytes] = {};
  uint8_t ep[kUsbEndpointDescriptorBytes] = {};
  if (!fn().get_device_descriptor(l->device, d) || (d[10] | (d[11] << 8)) != 0xA010 ||
      !fn().get_endpoint_descriptor(l->device, 0, ep)) {
    destroy(p);
    return nullptr;
  }
  l->packet_size = ep[4] | (ep[5] << 8);
  if (l->packet_size <= 64 || !create_named_events(l)) {
    destroy(p);
    return nullptr;
  }
  l->overwrite_mode = 2;
  fn().close_device(l->device);
  l->device = 0;
  l->alive = true;
  return p;
}

}  // namespace dorvik
