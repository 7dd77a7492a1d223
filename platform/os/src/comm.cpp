// Serial communication ports over attached devices.
#include "platform/comm.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os.h"

namespace os {
namespace {

constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

std::string fold(const char* name) {
  std::string out = name ? name : "";
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The settings a port has before anyone changes them: the system's own.
Dcb system_dcb() {
  Dcb d{};
  d.dcb_length = sizeof(Dcb);
  d.baud_rate = 1200;
  d.flags = kDcbBinary | (1u << 4) | (1u << 12);  // DTR and RTS on
  d.byte_size = 7;
  d.parity = 2;
  d.stop_bits = 0;
  d.xon_char = 0x11;
  d.xoff_char = 0x13;
  return d;
}

struct Port {
  std::shared_ptr<CommDevice> device;
  bool open = false;
  uint32_t mask = 0;
  uint32_t in_size = 4096, out_size = 4096;
  std::deque<uint8_t> in, out;
  uint32_t errors = 0;
  Dcb dcb = system_dcb();
  CommTimeouts timeouts{};
};

struct Table {
  std::mutex lock;
  std::map<std::string, Port> ports;
  std::map<CommHandle, std::string> handles;
  CommHandle next = 0x7000;
};

Table& table() {
  static Table* t = new Table;
  return *t;
}

// The open port of a handle; null when the handle is not open. Needs the lock.
Port* port_of(Table& t, CommHandle h) {
  auto it = t.handles.find(h);
  if (it == t.handles.end()) return nullptr;
  auto p = t.ports.find(it->second);
  return p == t.ports.end() || !p->second.open ? nullptr : &p->second;
}

bool line_blocked(const Port& p) {
  if ((p.dcb.flags & kDcbOutxCtsFlow) && !p.device->clear_to_send()) return true;
  if ((p.dcb.flags & kDcbOutxDsrFlow) && !p.device->data_set_ready()) return true;
  return false;
}

// Sends the queued output when the line lets it go; the lock is held.
std::vector<uint8_t> take_output(Port& p) {
  std::vector<uint8_t> bytes;
  if (p.out.empty() || !p.device || line_blocked(p)) return bytes;
  bytes.assign(p.out.begin(), p.out.end());
  p.out.clear();
  return bytes;
}

}  // namespace

CommDevice::~CommDevice() = default;
bool CommDevice::configure(const Dcb&) { return true; }
void CommDevice::set_dtr(bool) {}
bool CommDevice::clear_to_send() { return true; }
bool CommDevice::data_set_ready() { return true; }

void attach_comm_device(const char* name, std::shared_ptr<CommDevice> device) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port& p = t.ports[fold(name)];
  p.device = std::move(device);
}

void detach_comm_device(const char* name) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.ports.find(fold(name));
  if (it == t.ports.end()) return;
  if (it->second.open) {
    it->second.device.reset();  // the handle stays, the line is dead
    return;
  }
  t.ports.erase(it);
}

CommHandle open_comm(const char* name, uint32_t, uint32_t, uint32_t) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.ports.find(fold(name));
  if (it == t.ports.end() || !it->second.device || it->second.open) return kInvalidCommHandle;
  Port& p = it->second;
  p.open = true;
  p.in.clear();
  p.out.clear();
  p.errors = 0;
  CommHandle h = t.next;
  t.next += 4;
  t.handles[h] = it->first;
  return h;
}

bool close_comm(CommHandle h) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(h);
  if (it == t.handles.end()) return false;
  auto p = t.ports.find(it->second);
  if (p != t.ports.end()) {
    p->second.open = false;
    p->second.in.clear();
    p->second.out.clear();
    if (!p->second.device) t.ports.erase(p);
  }
  t.handles.erase(it);
  return true;
}

int open_comm_handles() {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return static_cast<int>(t.handles.size());
}

bool set_comm_mask(CommHandle h, uint32_t mask) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p) return false;
  p->mask = mask;
  return true;
}

bool get_comm_mask(CommHandle h, uint32_t* mask) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p || !mask) return false;
  *mask = p->mask;
  return true;
}

bool setup_comm(CommHandle h, uint32_t in_queue, uint32_t out_queue) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p || in_queue == 0 || out_queue == 0) return false;
  p->in_size = in_queue;
  p->out_size = out_queue;
  while (p->in.size() > in_queue) p->in.pop_back();
  return true;
}

bool purge_comm(CommHandle h, uint32_t flags) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p) return false;
  if (flags & (kPurgeTxAbort | kPurgeTxClear)) p->out.clear();
  if (flags & (kPurgeRxAbort | kPurgeRxClear)) p->in.clear();
  return true;
}

bool set_comm_timeouts(CommHandle h, const CommTimeouts* timeouts) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p || !timeouts) return false;
  p->timeouts = *timeouts;
  return true;
}

bool get_comm_timeouts(CommHandle h, CommTimeouts* timeouts) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p || !timeouts) return false;
  *timeouts = p->timeouts;
  return true;
}

bool get_comm_state(CommHandle h, Dcb* dcb) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p || !dcb) return false;
  *dcb = p->dcb;
  return true;
}

bool set_comm_state(CommHandle h, const Dcb* dcb) {
  std::shared_ptr<CommDevice> device;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    Port* p = port_of(t, h);
    if (!p || !dcb || !p->device) return false;
    if (dcb->dcb_length != sizeof(Dcb) || dcb->baud_rate == 0 || dcb->byte_size < 5 || dcb->byte_size > 8 ||
        dcb->parity > 4 || dcb->stop_bits > 2)
      return false;
    device = p->device;
  }
  if (!device->configure(*dcb)) return false;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p) return false;
  p->dcb = *dcb;
  return true;
}

bool clear_comm_error(CommHandle h, uint32_t* errors, ComStat* stat) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Port* p = port_of(t, h);
  if (!p) return false;
  if (errors) *errors = p->errors;
  p->errors = 0;
  if (stat) {
    stat->flags = 0;
    stat->in_queue = static_cast<uint32_t>(p->in.size());
    stat->out_queue = static_cast<uint32_t>(p->out.size());
  }
  return true;
}

bool transmit_comm_char(CommHandle h, char c) {
  std::shared_ptr<CommDevice> device;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    Port* p = port_of(t, h);
    if (!p || !p->device) return false;
    device = p->device;
  }
  const uint8_t byte = static_cast<uint8_t>(c);
  device->receive(&byte, 1);
  return true;
}

bool read_comm(CommHandle h, void* buffer, uint32_t size, uint32_t* got) {
  uint32_t scratch = 0;
  if (!got) got = &scratch;
  *got = 0;
  if (!buffer && size) return false;
  uint32_t total = 0;
  for (uint32_t waited = 0;; ++waited) {
    {
      Table& t = table();
      std::lock_guard<std::mutex> g(t.lock);
      Port* p = port_of(t, h);
      if (!p) return false;
      if (waited == 0) {
        const CommTimeouts& to = p->timeouts;
        const uint64_t wait = uint64_t{to.read_multiplier == kMaxDword ? 0 : to.read_multiplier} * size +
                              (to.read_constant == kMaxDword ? 0 : to.read_constant);
        total = static_cast<uint32_t>(std::min<uint64_t>(wait, kMaxDword - 1));
      }
      const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(p->in.size()));
      auto* out = static_cast<uint8_t*>(buffer);
      for (uint32_t i = 0; i < n; ++i) {
        out[i] = p->in.front();
        p->in.pop_front();
      }
      *got = n;
      // Whatever was waiting ends the read; with nothing, it waits out the
      // total time-out (never without end).
      if (n > 0 || size == 0 || waited >= total) return true;
    }
    sleep_ms(1);
  }
}

bool write_comm(CommHandle h, const void* buffer, uint32_t size, uint32_t* put) {
  uint32_t scratch = 0;
  if (!put) put = &scratch;
  *put = 0;
  if (!buffer && size) return false;
  std::shared_ptr<CommDevice> device;
  std::vector<uint8_t> now;
  uint32_t wait_ms = 0;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    Port* p = port_of(t, h);
    if (!p || !p->device) return false;
    device = p->device;
    now = take_output(*p);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (!line_blocked(*p)) {
      now.insert(now.end(), bytes, bytes + size);
      *put = size;
    } else {
      const uint32_t room = p->out_size > p->out.size() ? p->out_size - static_cast<uint32_t>(p->out.size()) : 0;
      const uint32_t n = std::min(room, size);
      p->out.insert(p->out.end(), bytes, bytes + n);
      *put = n;
      if (n < size) {
        const uint64_t w = uint64_t{p->timeouts.write_multiplier} * size + p->timeouts.write_constant;
        wait_ms = static_cast<uint32_t>(std::min<uint64_t>(w, 60000));
      }
    }
  }
  if (!now.empty()) device->receive(now.data(), static_cast<uint32_t>(now.size()));
  if (wait_ms) sleep_ms(wait_ms);  // the write time-out of a full queue
  return true;
}

bool escape_comm_function(CommHandle h, uint32_t function) {
  std::shared_ptr<CommDevice> device;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    Port* p = port_of(t, h);
    if (!p || !p->device) return false;
    if (function != kSetDtr && function != kClrDtr) return false;
    device = p->device;
  }
  device->set_dtr(function == kSetDtr);
  return true;
}

uint32_t comm_deliver(const char* name, const uint8_t* data, uint32_t n) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.ports.find(fold(name));
  if (it == t.ports.end() || !it->second.open || (!data && n)) return 0;
  Port& p = it->second;
  const uint32_t room = p.in_size > p.in.size() ? p.in_size - static_cast<uint32_t>(p.in.size()) : 0;
  const uint32_t taken = std::min(room, n);
  p.in.insert(p.in.end(), data, data + taken);
  if (taken < n) p.errors |= kCeRxOver;
  return taken;
}

void comm_line_error(const char* name, uint32_t mask) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.ports.find(fold(name));
  if (it != t.ports.end() && it->second.open) it->second.errors |= mask;
}

void comm_line_ready(const char* name) {
  std::shared_ptr<CommDevice> device;
  std::vector<uint8_t> bytes;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.ports.find(fold(name));
    if (it == t.ports.end() || !it->second.open) return;
    device = it->second.device;
    bytes = take_output(it->second);
  }
  if (!bytes.empty()) device->receive(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace os
