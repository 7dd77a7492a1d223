// The simulated PCI camera card: registers, interrupt queue, DMA engine and
// mailbox. The card never calls the kernel layer while it holds its lock.
#include "sim/kvcard.h"

#include "kernel/manager.h"
#include "platform/device.h"
#include "platform/os.h"

namespace sim {

class KvCard::Ports : public os::IoPortHandler {
 public:
  explicit Ports(KvCard* card) : card_(card) {}
  uint32_t read(uint32_t address, uint32_t) override { return card_->read(address); }
  void write(uint32_t address, uint32_t value, uint32_t width) override { card_->write(address, value, width); }

 private:
  KvCard* card_;
};

namespace {
constexpr uint32_t kMine = 0x20000;
constexpr uint32_t kPositionValid = 0x000F0000;
constexpr uint32_t kCounterValid = 0x0F000000;
}  // namespace

uint16_t KvCard::pixel(uint32_t frame, uint32_t row, uint32_t column) {
  uint32_t v = frame * 0x9E37u + row * 0x0101u + column * 0x3Bu;
  return static_cast<uint16_t>(v ^ (frame << 11) ^ (row << 5));
}

uint8_t KvCard::pattern(uint32_t width, uint32_t frame, uint32_t offset) {
  uint32_t index = offset / 2;
  uint16_t p = pixel(frame, index / width, index % width);
  return static_cast<uint8_t>(offset % 2 ? p >> 8 : p);
}

KvCard::KvCard(const Config& config) : config_(config), ports_(std::make_shared<Ports>(this)) {
  for (uint32_t r = 0; r < config_.port_ranges && r < 5; ++r) os::register_io_ports(range_base(r), kRangeBytes, ports_);
  clock_id_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

KvCard::~KvCard() {
  os::remove_clock_observer(clock_id_);
  for (uint32_t r = 0; r < config_.port_ranges && r < 5; ++r) os::unregister_io_ports(range_base(r));
}

std::vector<kn::ResourceDescriptor> KvCard::resources(uint32_t ranges) const {
  if (ranges == 0) ranges = config_.port_ranges;
  std::vector<kn::ResourceDescriptor> out;
  for (uint32_t r = 0; r < ranges && r < 5; ++r) out.push_back(kn::port_resource(range_base(r), kRangeBytes));
  out.push_back(kn::interrupt_resource(config_.vector, config_.level, config_.latched));
  return out;
}

std::vector<std::string> KvCard::register_writes() const { return log_.lines(Access::Write); }

void KvCard::clear_log() {
  log_.clear();
  std::lock_guard<std::mutex> g(lock_);
  list_writes_.clear();
  commands_.clear();
  messages_.clear();
}

std::vector<uint32_t> KvCard::list_addresses() const {
  std::lock_guard<std::mutex> g(lock_);
  return list_writes_;
}

std::vector<uint32_t> KvCard::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

std::vector<std::vector<uint8_t>> KvCard::messages() const {
  std::lock_guard<std::mutex> g(lock_);
  return messages_;
}

void KvCard::set_frame_source(std::function<uint8_t(uint32_t, uint32_t)> source) {
  std::lock_guard<std::mutex> g(lock_);
  source_ = std::move(source);
}

bool KvCard::dma_active() const {
  std::lock_guard<std::mutex> g(lock_);
  return active_;
}

uint32_t KvCard::frames_done() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<uint32_t>(stream_ / frame_bytes());
}

bool KvCard::abort_requested() const {
  std::lock_guard<std::mutex> g(lock_);
  return abort_;
}

size_t KvCard::queued_interrupts() const {
  std::lock_guard<std::mutex> g(lock_);
  return interrupts_.size() + (presented_ ? 1 : 0);
}

void KvCard::hold_busy(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  busy_held_ = on;
}

// An event is presented (status bit 17, cause and word latched) when the
// line is free; the next one waits until the interrupt routine looks at the
// status again, so the word it reads after its acknowledge is still its own.
bool KvCard::present_locked(uint32_t cause, uint32_t word) {
  interrupts_.emplace_back(cause, word);
  if (presented_) return false;
  present_next_locked();
  return true;
}

void KvCard::present_next_locked() {
  if (presented_ || interrupts_.empty()) return;
  latched_cause_ = interrupts_.front().first;
  latched_word_ = interrupts_.front().second;
  interrupts_.pop_front();
  presented_ = true;
}

void KvCard::signal() { kn::signal_interrupt(config_.vector); }

void KvCard::raise(uint32_t cause, uint32_t word) {
  bool line;
  {
    std::lock_guard<std::mutex> g(lock_);
    line = present_locked(cause, word);
  }
  if (line) signal();
}

bool KvCard::finish_abort() {
  bool line;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!abort_) return false;
    abort_ = false;
    line = present_locked(kCauseMailbox, 0);
  }
  if (line) signal();
  return true;
}

void KvCard::on_clock(uint32_t now) {
  bool line = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!busy_ || static_cast<int32_t>(now - reply_due_) < 0) return;
    busy_ = false;
    reply_.assign(pending_reply_.begin(), pending_reply_.end());
    line = present_locked(kCauseExtended, static_cast<uint32_t>(pending_reply_.size()));
    pending_reply_.clear();
  }
  if (line) signal();
}

void KvCard::handle_message_locked(const std::vector<uint8_t>& m, bool* raise_error) {
  messages_.push_back(m);
  std::vector<uint8_t> data(m.begin() + 3, m.end());
  std::vector<uint8_t> reply;
  switch (m[0]) {
    case 0x01: {  // identify
      static const char kText[] = "KVCARD 1.3";
      data.assign(kText, kText + sizeof kText - 1);
      break;
    }
    case 0x02:  // echo
      break;
    default:
      *raise_error = true;
      return;
  }
  reply.push_back(static_cast<uint8_t>(m[0] | 0x80));
  reply.push_back(static_cast<uint8_t>(data.size() >> 8));
  reply.push_back(static_cast<uint8_t>(data.size()));
  reply.insert(reply.end(), data.begin(), data.end());
  pending_reply_ = reply;
  busy_ = true;
  reply_due_ = os::tick_count() + config_.reply_ms;
}

uint32_t KvCard::read(uint32_t address) {
  if (address - range_base(0) >= kRangeBytes) {
    uint32_t range = (address - config_.port_base) / kRangeBytes;
    std::lock_guard<std::mutex> g(lock_);
    if (range != 1) return 0;
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!reply_.empty()) {
        b = reply_.front();
        reply_.pop_front();
      }
      w = (w << 8) | b;
    }
    return w;
  }
  uint32_t offset = address - range_base(0);
  if (offset == 0x1C) on_clock(os::tick_count());
  std::lock_guard<std::mutex> g(lock_);
  switch (offset) {
    case 0x10:
      return list_base_ + 8 * index_;
    case 0x14:
      return latched_word_;
    case 0x18:
      return static_cast<uint32_t>(2 * (stream_ / frame_bytes()));
    case 0x1C:
      return (config_.identity & 0xFF7FFF) | ((busy_ || busy_held_) ? 0x8000 : 0);
    case 0x34:
      return (list_loaded_ ? kPositionValid | kCounterValid : 0) | (presented_ ? latched_cause_ : 0);
    case 0x38:
      present_next_locked();
      return (interrupt_status_ & ~kMine) | (presented_ ? kMine : 0);
    default:
      return 0;
  }
}

void KvCard::write(uint32_t address, uint32_t value, uint32_t width) {
  bool line = false, error = false, loaded = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    uint32_t range = (address - config_.port_base) / kRangeBytes;
    uint32_t offset = address - range_base(range);
    switch (range) {
      case 0:
        log_.add(Access::Write, offset, value, width);
        if (offset == 0x04 && value == 0xDEADDEAD) {
          active_ = false;
          abort_ = true;
        } else if (offset == 0x38) {
          interrupt_status_ = value & ~kMine;
          if ((value & kMine) && presented_) {
            presented_ = false;
            line = !interrupts_.empty();
          }
        }
        break;
      case 1:
        for (int i = 3; i >= 0; --i) incoming_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        if (incoming_.size() >= 3) {
          size_t expected = 3 + ((size_t(incoming_[1]) << 8) | incoming_[2]);
          if (incoming_.size() >= expected) {
            std::vector<uint8_t> m(incoming_.begin(), incoming_.begin() + static_cast<long>(expected));
            incoming_.clear();  // the rest of the last word is padding
            handle_message_locked(m, &error);
          }
        }
        break;
      case 2:
        list_writes_.push_back(value);
        list_base_ = value;
        list_loaded_ = true;
        active_ = true;
        index_ = entry_offset_ = 0;
        stream_ = 0;
        marks_seen_ = false;
        abort_ = false;
        loaded = true;
        break;
      case 3:
        commands_.push_back(value);
        break;
      default:
        break;
    }
    if (error) line = present_locked(kCauseMailbox, 0x8003) || line;
  }
  if (line) signal();
  if (loaded) fetch_first_entry(value);
}

// The engine fetches the list's first entry as the address is given: a list
// that is the end entry alone stops it at once.
void KvCard::fetch_first_entry(uint32_t base) {
  uint32_t entry[2];
  kn::bus_read(base, entry, 8);
  std::lock_guard<std::mutex> g(lock_);
  if (list_base_ == base && index_ == 0 && entry[0] == 0 && entry[1] == 0) active_ = false;
}

uint32_t KvCard::transfer(uint32_t bytes) {
  uint32_t written = 0;
  uint32_t idle_entries = 0;  // entries passed without a byte written
  for (;;) {
    uint32_t base, index, offset;
    uint64_t stream;
    std::function<uint8_t(uint32_t, uint32_t)> source;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!active_) break;
      base = list_base_;
      index = index_;
      offset = entry_offset_;
      stream = stream_;
      source = source_;
    }
    uint32_t entry[2];
    kn::bus_read(base + 8 * index, entry, 8);
    bool line = false;
    if (entry[1] > 0) {
      if (written >= bytes) break;
      uint32_t n = entry[1] - offset;
      if (n > bytes - written) n = bytes - written;
      std::vector<uint8_t> data(n);
      uint32_t fb = frame_bytes();
      for (uint32_t i = 0; i < n; ++i) {
        uint64_t at = stream + i;
        uint32_t frame = static_cast<uint32_t>(at / fb), in_frame = static_cast<uint32_t>(at % fb);
        data[i] = source ? source(frame, in_frame) : pattern(config_.width, frame, in_frame);
      }
      kn::bus_write(entry[0] + offset, data.data(), n);
      std::lock_guard<std::mutex> g(lock_);
      if (index_ != index || list_base_ != base || !active_) continue;  // the list changed meanwhile
      entry_offset_ += n;
      stream_ += n;
      if (entry_offset_ >= entry[1]) {
        index_++;
        entry_offset_ = 0;
      }
      written += n;
      idle_entries = 0;
      continue;
    }
    {
      std::lock_guard<std::mutex> g(lock_);
      if (index_ != index || list_base_ != base || !active_) continue;
      if (++idle_entries > 0x80002) {  // a ring without a byte to write
        active_ = false;
        break;
      }
      switch (entry[0]) {
        case 0:  // end: stop; without frame marks the end of the list is reported
          active_ = false;
          if (!marks_seen_ && stream_ > 0) line = present_locked(kCauseMailbox, 0);
          break;
        case 1:
          marks_seen_ = true;
          index_++;
          line = present_locked(kCauseMailbox, 0);
          break;
        case 2:
          index_ = 0;
          break;
        default:
          index_++;
          break;
      }
    }
    if (line) signal();
  }
  return written;
}

}  // namespace sim
