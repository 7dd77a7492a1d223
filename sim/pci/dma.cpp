// The simulated card's DMA engine and the data-path part of its driver.
//
// Ring rules the card follows:
// - Entries are written in order from the ring index; after the entry flagged
//   as the ring's end (or the highest entry downloaded) it goes back to 0.
// - An entry flagged as a group's end finishes a group: its status bit 0 and
//   those of the group's other entries are set, the group becomes the current
//   group, the group-done flag is set, the interrupt counts (when enabled)
//   and the driver signals the user event.
// - In sequential mode (3) every finished group is held until the host hands
//   it back. While the interrupt is armed (the initiator's enable request) the
//   driver write-protects a held group and releases it when the port clears
//   the protection; the card will not write into a protected group, so the
//   frame is lost and an overrun reported. Without the armed interrupt (the
//   timer path) nothing is protected; the unlock request hands back the oldest
//   held group, and a card that starts a group still held overwrites it and
//   reports the overrun.
// - In overwrite mode (2) groups are never held.
// - A group's status bits are cleared when the card starts writing it again.
#include "dma.h"

#include <algorithm>
#include <cstring>

#include "platform/os.h"
#include "platform/sync.h"

namespace sim::pci {
namespace {

// Control codes the data path sends to the driver.
constexpr uint32_t kVxdEnable = 0x8001, kVxdDisable = 0x8002, kVxdBufferQuery = 0x9005;
constexpr uint32_t kVxdHostBufferQuery = 0x9007, kVxdReport = 0xB000, kVxdUnlock = 0xB006;
constexpr uint32_t kVxdSetEvent = 0xB007, kVxdVersion = 0xB008;
constexpr uint32_t kKdBufferQuery = 0xC350644C, kKdVersion = 0xC3506544, kKdEnable = 0xC3506548;
constexpr uint32_t kKdReport = 0xC350A504, kKdReportExtended = 0xC350A564, kKdSetEvent = 0xC350A508;
constexpr uint32_t kKdUnlock = 0xC350A50C, kKdForward32 = 0xC350A5C8, kKdForward33 = 0xC350A5CC;
constexpr uint32_t kKdForward34 = 0xC350A5D0, kKdMapBuffer = 0x80002000, kKdUnmapBuffer = 0x80002004;
constexpr uint32_t kKdLockHostBuffer = 0x80002009, kKdHostBufferPieces = 0x8000200C;
// The driver's commands without data: restart the report, clear the
// interrupt count, clear counter A (frames written), clear counter B (overruns).
constexpr uint32_t kKdCommand1 = 0xC350A510, kKdCommand2 = 0xC350A51C, kKdCommand3 = 0xC350A518;
constexpr uint32_t kKdCommand4 = 0xC350A514, kVxdCommand1 = 0xB001, kVxdCommand2 = 0xB004;
constexpr uint32_t kVxdCommand3 = 0xB002, kVxdCommand4 = 0xB003;

constexpr uint32_t kHostPhysicalBase = 0x40000000;
constexpr uint32_t kSystemAddress = 0xC1000000;  // what the buffer query gives as the driver's own address
constexpr uint32_t kMaxEntries = 1024;

uint32_t word(const void* block, uint32_t size, uint32_t index) {
  if (block == nullptr || size < (index + 1) * 4) return 0;
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(block) + index * 4, 4);
  return v;
}

void put_word(void* block, uint32_t size, uint32_t index, uint32_t value) {
  if (block == nullptr || size < (index + 1) * 4) return;
  std::memcpy(static_cast<uint8_t*>(block) + index * 4, &value, 4);
}

uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

DmaEngine::DmaEngine(const DmaConfig& config) : config_(config), common_(config.common_buffer_bytes) {
  regions_.push_back({common_physical_, static_cast<uint32_t>(common_.size()), common_.data()});
  entries_.resize(kMaxEntries);
}

DmaEngine::~DmaEngine() {
  if (observer_ != 0) os::remove_clock_observer(observer_);
  if (event_owned_ && event_ != 0) os::close_event(event_);
}

// ---- Camera ----------------------------------------------------------------------

void DmaEngine::set_frame(uint32_t columns, uint32_t rows, uint32_t bytes_per_pixel, uint32_t info_bytes) {
  std::lock_guard<std::mutex> g(lock_);
  columns_ = columns;
  rows_ = rows;
  bpp_ = bytes_per_pixel == 1 ? 1 : 2;
  info_bytes_ = info_bytes;
}

uint32_t DmaEngine::frame_bytes() const {
  std::lock_guard<std::mutex> g(lock_);
  return info_bytes_ + columns_ * rows_ * bpp_;
}

uint8_t DmaEngine::frame_byte(uint32_t frame, uint32_t offset) const {
  if (offset < info_bytes_) return static_cast<uint8_t>(frame);
  uint32_t pixel_offset = offset - info_bytes_;
  uint32_t pixel = pixel_offset / bpp_;
  uint32_t row = columns_ ? pixel / columns_ : 0, column = columns_ ? pixel % columns_ : 0;
  uint16_t w = pattern_word(frame, row, column);
  if (bpp_ == 1) return static_cast<uint8_t>(w);
  return static_cast<uint8_t>(pixel_offset % 2 == 0 ? w : w >> 8);
}

uint32_t DmaEngine::deliver_frames(uint32_t count) {
  uint32_t reached = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint32_t> events;
    {
      std::lock_guard<std::mutex> g(lock_);
      uint32_t frame = sent_++;
      if (write_frame(frame, &events)) {
        ++written_;
        ++counter_a_;
        ++reached;
      }
    }
    for (uint32_t e : events) os::set_event(e);
  }
  return reached;
}

void DmaEngine::set_frame_period(uint32_t period_ms) {
  std::lock_guard<std::mutex> g(lock_);
  period_ = period_ms;
  next_frame_at_ = os::tick_count() + period_ms;
  if (period_ms != 0 && observer_ == 0)
    observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

void DmaEngine::on_clock(uint32_t now) {
  uint32_t due = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (period_ == 0 || !running_) return;
    while (static_cast<int32_t>(now - next_frame_at_) >= 0) {
      ++due;
      next_frame_at_ += period_;
    }
  }
  if (due) deliver_frames(due);
}

void DmaEngine::inject_error() {
  std::lock_guard<std::mutex> g(lock_);
  report_error_ = 1;
  flags_ |= kFlagError;
}

// ---- The ring ----------------------------------------------------------------------

uint8_t* DmaEngine::translate(uint32_t physical, uint32_t length) const {
  for (const Region& r : regions_) {
    if (physical >= r.physical && physical - r.physical <= r.length && length <= r.length - (physical - r.physical))
      return r.memory + (physical - r.physical);
  }
  return nullptr;
}

uint32_t DmaEngine::ring_last() const {
  uint32_t last = 0;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].defined) continue;
    last = i;
    if (entries_[i].flags & kDescRingEnd) break;
  }
  return last;
}

uint32_t DmaEngine::group_of(uint32_t entry) const {
  uint32_t group = 0;
  for (uint32_t i = 0; i < entry && i < entries_.size(); ++i)
    if ((entries_[i].flags & kDescGroupEnd) == kDescGroupEnd) ++group;
  return group;
}

uint32_t DmaEngine::group_first_entry(uint32_t group) const {
  uint32_t first = 0;
  for (uint32_t i = 0; i < entries_.size() && group > 0; ++i)
    if ((entries_[i].flags & kDescGroupEnd) == kDescGroupEnd) {
      --group;
      first = i + 1;
    }
  return first;
}

bool DmaEngine::group_protected(uint32_t first) const {
  for (uint32_t i = first; i < entries_.size(); ++i) {
    if (entries_[i].protected_) return true;
    if ((entries_[i].flags & kDescGroupEnd) == kDescGroupEnd) break;
  }
  return false;
}

void DmaEngine::reset_ring() {
  entry_ = 0;
  last_group_ = kNoGroup;
  entry_offset_ = 0;
  at_group_start_ = true;
  held_.clear();
  for (Entry& e : entries_) {
    e.status = 0;
    e.protected_ = false;
  }
}

// The camera's bytes [offset, offset + count) of frame n: info bytes, then
// pixels of 16 or 8 bits.
void DmaEngine::write_bytes(uint32_t frame, uint32_t offset, uint32_t count, uint8_t* to) const {
  const uint32_t end = offset + count;
  while (offset < end && offset < info_bytes_) {
    *to++ = static_cast<uint8_t>(frame);
    ++offset;
  }
  if (offset >= end || columns_ == 0) return;
  uint32_t px = offset - info_bytes_;
  uint32_t pixel = px / bpp_;
  uint32_t row = pixel / columns_, column = pixel % columns_;
  auto advance = [&] {
    if (++column == columns_) {
      column = 0;
      ++row;
    }
  };
  if (bpp_ == 1) {
    while (offset < end) {
      *to++ = static_cast<uint8_t>(pattern_word(frame, row, column));
      ++offset;
      advance();
    }
    return;
  }
  if (px & 1) {  // the high byte of a pixel begun in the previous entry
    *to++ = static_cast<uint8_t>(pattern_word(frame, row, column) >> 8);
    ++offset;
    advance();
  }
  while (end - offset >= 2) {
    uint16_t w = pattern_word(frame, row, column);
    std::memcpy(to, &w, 2);
    to += 2;
    offset += 2;
    advance();
  }
  if (offset < end) *to = static_cast<uint8_t>(pattern_word(frame, row, column));
}

bool DmaEngine::write_frame(uint32_t frame, std::vector<uint32_t>* events) {
  if (!running_ || !entries_[entry_].defined) return false;
  const uint32_t total = info_bytes_ + columns_ * rows_ * bpp_;
  uint32_t done = 0;
  bool lost = false;
  while (done < total) {
    Entry& e = entries_[entry_];
    if (!e.defined || e.length == 0) {
      flags_ |= kFlagError;
      report_error_ = 1;
      running_ = false;
      return false;
    }
    if (at_group_start_) {
      bool held = std::find(held_.begin(), held_.end(), entry_) != held_.end();
      if (sequential() && armed_ && group_protected(entry_)) {
        // The ring is full: the rest of the frame is lost.
        flags_ |= kFlagOverrun;
        ++overruns_;
        ++report_overrun_;
        ++counter_b_;
        return false;
      }
      if (sequential() && held) {
        // Overwriting a group the host still holds.
        flags_ |= kFlagOverrun;
        ++overruns_;
        ++report_overrun_;
        ++counter_b_;
        held_.erase(std::find(held_.begin(), held_.end(), entry_));
        lost = true;
      }
      for (uint32_t i = entry_; i < entries_.size(); ++i) {
        entries_[i].status = 0;
        if ((entries_[i].flags & kDescGroupEnd) == kDescGroupEnd) break;
      }
      at_group_start_ = false;
    }
    uint32_t chunk = std::min(total - done, e.length - entry_offset_);
    uint8_t* to = translate(e.address + entry_offset_, chunk);
    if (to == nullptr) {
      flags_ |= kFlagError;
      report_error_ = 1;
      running_ = false;
      return false;
    }
    write_bytes(frame, done, chunk, to);
    entry_offset_ += chunk;
    done += chunk;
    if (entry_offset_ == e.length) {
      e.status |= 1;
      if ((e.flags & kDescGroupEnd) == kDescGroupEnd) {
        finish_group(entry_, events);
        at_group_start_ = true;
      }
      bool ring_end = (e.flags & kDescRingEnd) != 0 || entry_ >= ring_last();
      entry_ = ring_end ? 0 : entry_ + 1;
      entry_offset_ = 0;
    }
  }
  return !lost;
}

void DmaEngine::finish_group(uint32_t last_entry, std::vector<uint32_t>* events) {
  uint32_t group = group_of(last_entry);
  uint32_t first = group_first_entry(group);
  for (uint32_t i = first; i <= last_entry; ++i) entries_[i].status |= 1;
  last_group_ = group;
  ++groups_;
  ++report_done_;
  flags_ |= kFlagGroupDone;
  if (interrupt_enable_ != 0) ++interrupt_count_;
  if (sequential()) {
    held_.push_back(first);
    if (armed_)
      for (uint32_t i = first; i <= last_entry; ++i) entries_[i].protected_ = true;
  }
  if (event_ != 0) events->push_back(event_);
}

void DmaEngine::release_oldest() {
  if (held_.empty()) return;
  uint32_t first = held_.front();
  held_.pop_front();
  for (uint32_t i = first; i < entries_.size(); ++i) {
    entries_[i].protected_ = false;
    if ((entries_[i].flags & kDescGroupEnd) == kDescGroupEnd) break;
  }
}

// ---- Registers -------------------------------------------------------------------

bool DmaEngine::write_register(uint32_t offset, uint32_t value) {
  std::lock_guard<std::mutex> g(lock_);
  switch (offset) {
    case kRegStatus: flags_ &= ~(value & 0xFF); break;
    case kRegDmaControl:
      if ((value & kDmaOn) && !running_) next_frame_at_ = os::tick_count() + period_;
      dma_control_ = value;
      running_ = (value & kDmaOn) != 0;
      break;
    case kRegIrqEnable: interrupt_enable_ = value; break;
    case kRegRingIndex:
      reset_ring();
      entry_ = value < entries_.size() ? value : 0;
      break;
    case kRegLastGroup: break;  // read only
    case kRegDescSelect: select_ = value; break;
    case kRegDescAddress: pending_address_ = value; break;
    case kRegDescLength: pending_length_ = value; break;
    case kRegDescFlags:
      if (select_ < entries_.size()) {
        Entry& e = entries_[select_];
        e.address = pending_address_;
        e.length = pending_length_;
        e.flags = value & 0xFE;
        e.defined = true;
        e.status = 0;
      }
      break;
    case kRegWpFirst: wp_first_ = value; break;
    case kRegWpCount: wp_count_ = value; break;
    case kRegWpCommand:
      for (uint32_t i = wp_first_; i < wp_first_ + wp_count_ && i < entries_.size(); ++i)
        entries_[i].protected_ = value != 0;
      if (value == 0 && armed_) {
        // Groups no longer protected are no longer held.
        held_.erase(std::remove_if(held_.begin(), held_.end(), [&](uint32_t first) { return !group_protected(first); }),
                    held_.end());
      }
      break;
    default: return false;
  }
  return true;
}

bool DmaEngine::read_register(uint32_t offset, uint32_t* value) {
  std::lock_guard<std::mutex> g(lock_);
  uint32_t v = 0;
  const Entry* e = select_ < entries_.size() ? &entries_[select_] : nullptr;
  switch (offset) {
    case kRegStatus: v = 0xFFFF0000u | flags_; break;
    case kRegDmaControl: v = dma_control_; break;
    case kRegIrqEnable: v = interrupt_enable_; break;
    case kRegRingIndex: v = entry_; break;
    case kRegLastGroup: v = last_group_; break;
    case kRegDescSelect: v = select_; break;
    case kRegDescAddress: v = e ? e->address : 0; break;
    case kRegDescLength: v = e ? e->length : 0; break;
    case kRegDescFlags: v = e ? (e->flags | (e->status & 1)) : 0; break;
    case kRegWpFirst: v = wp_first_; break;
    case kRegWpCount: v = wp_count_; break;
    case kRegWpCommand: v = 0; break;
    default: return false;
  }
  if (value) *value = v;
  return true;
}

// ---- Driver requests ----------------------------------------------------------------

void DmaEngine::set_event_handle(uint32_t handle, bool owned) {
  if (event_owned_ && event_ != 0 && event_ != handle) os::close_event(event_);
  event_ = handle;
  event_owned_ = owned;
}

bool DmaEngine::handle_request(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                               uint32_t* returned, bool* handled) {
  *handled = true;
  uint32_t answered = 0;
  auto answer = [&](uint32_t bytes) {
    answered = bytes;
    return true;
  };
  std::lock_guard<std::mutex> g(lock_);
  bool ok = false;
  switch (code) {
    case kVxdEnable:
    case kKdEnable:
      ok = !config_.refuse_interrupt;
      if (ok) armed_ = true;
      break;
    case kVxdDisable:
      armed_ = false;
      ok = answer(out_size);
      break;
    case kVxdBufferQuery:
      if (out_size < 24) break;
      std::memset(out, 0, out_size);
      if (!config_.no_common_buffer) {
        put_word(out, out_size, 1, static_cast<uint32_t>(common_.size() / 4096));
        put_word(out, out_size, 4, address_of(common_.data()));
        put_word(out, out_size, 5, common_physical_);
      } else {
        put_word(out, out_size, 5, 0xFFFFFFFFu);
      }
      ok = answer(out_size);
      break;
    case kKdBufferQuery:
      if (out_size < 16) break;
      std::memset(out, 0, out_size);
      if (!config_.no_common_buffer) {
        put_word(out, out_size, 0, common_physical_);
        put_word(out, out_size, 1, kSystemAddress);
        put_word(out, out_size, 3, static_cast<uint32_t>(common_.size() / 4096));
      } else {
        put_word(out, out_size, 0, 0xFFFFFFFFu);
      }
      ok = answer(out_size);
      break;
    case kKdMapBuffer:
      if (word(in, in_size, 2) != common_physical_ || out_size < 4) break;
      put_word(out, out_size, 0, address_of(common_.data()));
      mapped_ = true;
      ok = answer(4);
      break;
    case kKdUnmapBuffer:
      if (!mapped_ || word(in, in_size, 0) != address_of(common_.data())) break;
      mapped_ = false;
      ok = answer(0);
      break;
    case kKdLockHostBuffer:
    case kVxdHostBufferQuery: {
      uint8_t* memory;
      uint32_t size;
      if (code == kKdLockHostBuffer) {
        memory = static_cast<uint8_t*>(out);
        size = std::min(word(in, in_size, 0), out_size);
      } else {
        memory = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(word(in, in_size, 1)));
        size = word(in, in_size, 2);
      }
      if (memory == nullptr || size == 0) break;
      // Cut into pieces; neighbouring pieces swap places in physical memory so
      // that the pieces are not one run.
      regions_.resize(1);
      uint32_t piece = config_.host_piece_bytes;
      uint32_t count = (size + piece - 1) / piece;
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = std::min(piece, size - i * piece);
        uint32_t slot = (i ^ 1) < count ? (i ^ 1) : i;
        regions_.push_back({kHostPhysicalBase + slot * piece, length, memory + i * piece});
      }
      if (code == kKdLockHostBuffer) {
        ok = answer(size);
      } else {
        uint32_t n = std::min<uint32_t>(count, kMaxEntries);
        std::memset(out, 0, out_size);
        put_word(out, out_size, 0, n);
        for (uint32_t i = 0; i < n; ++i) {
          put_word(out, out_size, 1 + 2 * i, regions_[1 + i].physical);
          put_word(out, out_size, 2 + 2 * i, regions_[1 + i].length);
        }
        ok = answer(out_size);
      }
      break;
    }
    case kKdHostBufferPieces: {
      if (out_size < 8) break;
      std::memset(out, 0, out_size);
      uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(regions_.size() - 1), out_size / 8);
      for (uint32_t i = 0; i < n; ++i) {
        put_word(out, out_size, 2 * i, regions_[1 + i].physical);
        put_word(out, out_size, 2 * i + 1, regions_[1 + i].length);
      }
      ok = answer(out_size);
      break;
    }
    case kVxdReport:
    case kKdReport:
    case kKdReportExtended: {
      if (out_size < 32) break;
      std::memset(out, 0, out_size);
      uint32_t pending = static_cast<uint32_t>(held_.size());
      if (code == kVxdReport) {
        put_word(out, out_size, 0, report_done_);
        put_word(out, out_size, 1, interrupt_count_);
        put_word(out, out_size, 2, counter_a_);
        put_word(out, out_size, 3, counter_b_);
        put_word(out, out_size, 4, report_error_);
        put_word(out, out_size, 5, report_overrun_);
        put_word(out, out_size, 9, pending);
      } else {
        put_word(out, out_size, 1, report_error_);
        put_word(out, out_size, 2, report_done_);
        put_word(out, out_size, 3, report_overrun_);
        put_word(out, out_size, 4, pending);
        put_word(out, out_size, 5, interrupt_count_);
        put_word(out, out_size, 6, counter_a_);
        put_word(out, out_size, 7, counter_b_);
      }
      report_done_ = report_overrun_ = report_error_ = 0;
      ok = answer(code == kVxdReport ? 44 : 32);
      break;
    }
    case kKdCommand1:
    case kVxdCommand1:
      report_done_ = report_overrun_ = report_error_ = 0;
      ok = answer(0);
      break;
    case kKdCommand2:
    case kVxdCommand2:
      interrupt_count_ = 0;
      ok = answer(0);
      break;
    case kKdCommand3:
    case kVxdCommand3:
      counter_a_ = 0;
      ok = answer(0);
      break;
    case kKdCommand4:
    case kVxdCommand4:
      counter_b_ = 0;
      ok = answer(0);
      break;
    case kVxdUnlock:
    case kKdUnlock:
      if (!armed_) release_oldest();
      ok = answer(0);
      break;
    case kKdSetEvent: {
      uint32_t handle = word(in, in_size, 2);
      if (handle != 0) {
        set_event_handle(handle, false);
      } else {
        // The driver opens the named event itself.
        const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(word(in, in_size, 1)));
        uint32_t opened = name ? os::open_event(name) : 0;
        if (opened == 0) break;
        set_event_handle(opened, true);
      }
      ok = answer(out_size);
      break;
    }
    case kVxdSetEvent:
      if (word(in, in_size, 0) == 0) break;
      set_event_handle(word(in, in_size, 0), false);
      ok = answer(out_size);
      break;
    case kVxdVersion:
    case kKdVersion:
      if (out_size < 4) break;
      put_word(out, out_size, 0, config_.driver_version);
      ok = answer(4);
      break;
    case kKdForward34:
      forward_[2] = word(in, in_size, 0);
      ok = answer(0);
      break;
    case kKdForward33:
      forward_[1] = word(in, in_size, 2);
      ok = answer(out_size);
      break;
    case kKdForward32:
      forward_[0] = word(in, in_size, 2);
      ok = answer(out_size);
      break;
    default:
      *handled = false;
      break;
  }
  if (returned) *returned = ok ? answered : 0;
  return ok;
}

// ---- Observation ----------------------------------------------------------------------

uint32_t DmaEngine::frames_sent() const { std::lock_guard<std::mutex> g(lock_); return sent_; }
uint32_t DmaEngine::frames_written() const { std::lock_guard<std::mutex> g(lock_); return written_; }
uint32_t DmaEngine::overruns() const { std::lock_guard<std::mutex> g(lock_); return overruns_; }
uint32_t DmaEngine::groups_done() const { std::lock_guard<std::mutex> g(lock_); return groups_; }
uint32_t DmaEngine::descriptors() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<uint32_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.defined; }));
}
bool DmaEngine::running() const { std::lock_guard<std::mutex> g(lock_); return running_; }
bool DmaEngine::buffer_mapped() const { std::lock_guard<std::mutex> g(lock_); return mapped_; }
uint32_t DmaEngine::user_event() const { std::lock_guard<std::mutex> g(lock_); return event_; }
uint32_t DmaEngine::interrupt_count() const { std::lock_guard<std::mutex> g(lock_); return interrupt_count_; }
uint8_t* DmaEngine::common_buffer() const { return const_cast<uint8_t*>(common_.data()); }
uint32_t DmaEngine::common_buffer_physical() const { return common_physical_; }
uint32_t DmaEngine::last_forward(int which) const {
  std::lock_guard<std::mutex> g(lock_);
  return which >= 0 && which < 3 ? forward_[which] : 0;
}

}  // namespace sim::pci
