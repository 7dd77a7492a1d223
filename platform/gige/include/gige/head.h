#pragma once
// What stands behind the capture-library stand-in: camera heads on the
// network. A simulated head registers itself here; the library finds it by
// its MAC (or IP) address when a grabber connects, passes command bytes to
// its serial ports, and takes the frames it sends through a FrameSink.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"

namespace gige {

struct HeadIdentity {
  std::string mac_address;  // "[00-11-22-33-44-55]" or any text the finder reports
  std::string ip_address;   // "[a.b.c.d]"
  std::string adapter_id;   // the network adapter it is reached through
  std::string adapter_ip;   // that adapter's address, "[a.b.c.d]"
  std::string adapter_mask; // and its subnet mask
  uint32_t access_mode = 0;
};

// The image format the grabber expects (its saved configuration).
struct ImageFormat {
  uint32_t width = 0, height = 0, bits_per_pixel = 0;
  uint32_t bytes() const { return width * height * ((bits_per_pixel + 7) / 8); }
};

// The grabber side of a connection. Calls may come from any thread; a head
// calls it only between attach and detach.
class VX_API FrameSink {
 public:
  virtual ~FrameSink();
  // The format of the grabber's saved configuration.
  virtual ImageFormat format() const = 0;
  // One frame; dropped unless the grabber is grabbing into a queue with room.
  virtual void deliver(const void* data, uint32_t size, uint32_t image_status) = 0;
  // The grabber's FIFO overflowed: the registered device callbacks for
  // event 1 are called with kCyEventFifoOverflowFlag.
  virtual void fifo_overflow() = 0;
};

class VX_API CameraHead {
 public:
  virtual ~CameraHead();
  virtual HeadIdentity identity() const = 0;
  // False once the head is unplugged: commands then fail with
  // kCyResultNetworkLinkDown and new connections are refused.
  virtual bool link_up() const = 0;
  // A grabber connected (sink) or went away (null). The head must not call
  // a sink after it was replaced.
  virtual void attach(FrameSink* sink) = 0;
  // Serial ports of the head: bytes sent, answers taken, the answer queue reset.
  virtual bool serial_send(uint32_t port, const uint8_t* bytes, uint32_t length) = 0;
  // Moves up to length answer bytes into out; returns how many.
  virtual uint32_t serial_receive(uint32_t port, uint8_t* out, uint32_t length) = 0;
  virtual void serial_reset(uint32_t port) = 0;
  // Whether the head offers a device extension (4096: FIFO-overflow notification).
  virtual bool has_extension(uint32_t id) const = 0;
};

// Heads on the network, in the order registered (the finder reports them so).
VX_API void register_head(std::shared_ptr<CameraHead> head);
VX_API void unregister_head(const std::shared_ptr<CameraHead>& head);
VX_API void unregister_all_heads();

}  // namespace gige
