/*
 * Keeps the registers, access log and planned faults from which simulated devices are built. A
 * register read takes a scripted reply if one is queued, otherwise the stored or unset value
 * passed through the read hook; a write goes to its hook or into the store. Both are cut to the
 * access width and logged. Fault plans stand apart: the register file does not consult them, so a
 * device has to call check itself. Each object has its own mutex, which is released before hooks
 * run or a time-out is slept.
 */
#include "sim/base.h"

#include <cstdio>

#include "platform/os.h"

namespace sim {

uint32_t width_mask(uint32_t width) {
  // Any width other than 1 or 2 keeps all 32 bits.
  return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

std::string format(const LogEntry& e) {
  // The longest line, a request with three full 32-bit numbers, takes 41 characters, so 64 leave
  // room.
  char buf[64];
  switch (e.kind) {
    case Access::Read: snprintf(buf, sizeof buf, "R 0x%x=0x%x/%u", e.address, e.value, e.width); break;
    case Access::Write: snprintf(buf, sizeof buf, "W 0x%x=0x%x/%u", e.address, e.value, e.width); break;
    case Access::Request: snprintf(buf, sizeof buf, "Q 0x%x in=%u out=%u", e.address, e.value, e.width); break;
  }
  return buf;
}

void AccessLog::add(Access kind, uint32_t address, uint32_t value, uint32_t width) {
  uint32_t tick = os::tick_count();
  std::lock_guard<std::mutex> g(lock_);
  entries_.push_back(LogEntry{kind, address, value, width, tick});
}

std::vector<LogEntry> AccessLog::entries() const {
  std::lock_guard<std::mutex> g(lock_);
  // Returns a copy made under the lock, so lines can format without holding it.
  return entries_;
}

std::vector<std::string> AccessLog::lines() const {
  std::vector<std::string> out;
  for (const LogEntry& e : entries()) out.push_back(format(e));
  return out;
}

std::vector<std::string> AccessLog::lines(Access kind) const {
  std::vector<std::string> out;
  for (const LogEntry& e : entries())
    if (e.kind == kind) out.push_back(format(e));
  return out;
}

void AccessLog::clear() {
  std::lock_guard<std::mutex> g(lock_);
  entries_.clear();
}

size_t AccessLog::size() const {
  std::lock_guard<std::mutex> g(lock_);
  return entries_.size();
}

void FaultPlan::fail(uint32_t op, int count, int skip) {
  std::lock_guard<std::mutex> g(lock_);
  rules_.push_back(Rule{op, Fault::Error, 0, count, skip});
}

void FaultPlan::time_out(uint32_t op, uint32_t ms, int count, int skip) {
  std::lock_guard<std::mutex> g(lock_);
  rules_.push_back(Rule{op, Fault::Timeout, ms, count, skip});
}

void FaultPlan::clear() {
  std::lock_guard<std::mutex> g(lock_);
  rules_.clear();
  removed_ = false;
}

Fault FaultPlan::check(uint32_t op) {
  uint32_t wait = 0;
  Fault fault = Fault::None;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Leaves before the rules are looked at, so their counts stand still while the device is
    // removed.
    if (removed_) return Fault::Removed;
    // Rules are tried in the order they were added, and the first match with no skips left
    // decides. After fail(5, 2, 1) the first check of 5 passes, the next two return Error and the
    // fourth passes again.
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
      if (it->op != kAny && it->op != op) continue;
      if (it->skip > 0) {
        --it->skip;
        // The search goes on, so one operation can use up a skip here and still be failed by a
        // later rule.
        continue;
      }
      fault = it->fault;
      wait = it->ms;
      // Erasing invalidates the iterator, so the loop must be left at once; fault and wait were
      // copied beforehand.
      if (--it->count <= 0) rules_.erase(it);
      break;
    }
  }
  if (fault == Fault::Timeout && wait) os::sleep_ms(wait);
  return fault;
}

uint32_t RegisterFile::read(uint32_t address, uint32_t width) {
  uint32_t value;
  ReadHook hook;
  bool scripted_reply = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto r = replies_.find(address);
    if (r != replies_.end() && !r->second.empty()) {
      // A scripted reply bypasses the hook and leaves the stored value unchanged.
      value = r->second.front();
      r->second.pop_front();
      scripted_reply = true;
    } else {
      auto v = values_.find(address);
      value = v == values_.end() ? unset_ : v->second;
      auto h = read_hooks_.find(address);
      // Copied so that it can run after the lock is released; a hook that calls peek or poke would
      // otherwise lock the same mutex twice.
      if (h != read_hooks_.end()) hook = h->second;
    }
  }
  if (!scripted_reply && hook) value = hook(address, value);
  value &= width_mask(width);
  log_.add(Access::Read, address, value, width);
  return value;
}

void RegisterFile::write(uint32_t address, uint32_t value, uint32_t width) {
  // A narrow write replaces the whole stored value: 0xAB written with width 1 over 0x12345678
  // leaves 0xAB.
  value &= width_mask(width);
  // Logged before the hook runs, so accesses the hook makes appear after the write that caused
  // them.
  log_.add(Access::Write, address, value, width);
  WriteHook hook;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto h = write_hooks_.find(address);
    if (h != write_hooks_.end())
      hook = h->second;
    else
      values_[address] = value;
  }
  if (hook) hook(address, value);
}

uint32_t RegisterFile::peek(uint32_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto v = values_.find(address);
  return v == values_.end() ? unset_ : v->second;
}

void RegisterFile::poke(uint32_t address, uint32_t value) {
  std::lock_guard<std::mutex> g(lock_);
  // Stored at full width, without mask or hook; a later read applies its own mask.
  values_[address] = value;
}

void RegisterFile::on_read(uint32_t address, ReadHook hook) {
  std::lock_guard<std::mutex> g(lock_);
  read_hooks_[address] = std::move(hook);
}

void RegisterFile::on_write(uint32_t address, WriteHook hook) {
  std::lock_guard<std::mutex> g(lock_);
  write_hooks_[address] = std::move(hook);
}

void RegisterFile::script(uint32_t address, std::vector<uint32_t> replies) {
  std::lock_guard<std::mutex> g(lock_);
  auto& q = replies_[address];
  // Appends, so a second call continues the queue instead of replacing it.
  for (uint32_t v : replies) q.push_back(v);
}

size_t RegisterFile::scripted(uint32_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto r = replies_.find(address);
  return r == replies_.end() ? 0 : r->second.size();
}

}  // namespace sim
