#pragma once
// Parts simulated devices are made of: a register file with an ordered access
// log, scripted replies and fault injection. Time is the platform's clock;
// tests switch it to virtual time, so a simulated time-out costs nothing.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// ---- Access log ---------------------------------------------------------------
enum class Access { Read, Write, Request };

struct LogEntry {
  Access kind;
  uint32_t address;  // register, or the request's code
  uint32_t value;    // value written or read; for a request its input size
  uint32_t width;    // bytes; for a request its output size
  uint32_t tick;     // platform tick count at the access
};

// One line per entry, e.g. "W 0x22=0x7e/2", "R 0x204=0xffff0000/4",
// "Q 0xc350a504 in=0 out=32".
std::string format(const LogEntry& e);

class AccessLog {
 public:
  void add(Access kind, uint32_t address, uint32_t value, uint32_t width);
  std::vector<LogEntry> entries() const;
  // The formatted entries, optionally only those of one kind.
  std::vector<std::string> lines() const;
  std::vector<std::string> lines(Access kind) const;
  void clear();
  size_t size() const;

 private:
  mutable std::mutex lock_;
  std::vector<LogEntry> entries_;
};

// ---- Faults ---------------------------------------------------------------------
enum class Fault { None, Error, Timeout, Removed };

// Decides the fate of each operation a device is asked for. An operation is
// named by a number (a register or a request code); kAny matches every one.
class FaultPlan {
 public:
  static constexpr uint32_t kAny = 0xFFFFFFFFu;
  // The next `count` operations matching `op` (after `skip` more) fail.
  void fail(uint32_t op, int count = 1, int skip = 0);
  // ... or take `ms` of (virtual) time and then fail.
  void time_out(uint32_t op, uint32_t ms, int count = 1, int skip = 0);
  // The device is gone until restored: every operation fails.
  void remove() { removed_ = true; }
  void restore() { removed_ = false; }
  bool removed() const { return removed_; }
  void clear();
  // Called by the device for each operation; sleeps out a time-out.
  Fault check(uint32_t op);

 private:
  struct Rule {
    uint32_t op;
    Fault fault;
    uint32_t ms;
    int count;
    int skip;
  };
  std::mutex lock_;
  std::vector<Rule> rules_;
  bool removed_ = false;
};

// ---- Register file ------------------------------------------------------------
// Registers by address, each remembering the last value written. A device
// gives registers behaviour with read and write hooks; a test scripts what
// the next reads of a register answer.
class RegisterFile {
 public:
  using ReadHook = std::function<uint32_t(uint32_t address, uint32_t stored)>;
  using WriteHook = std::function<void(uint32_t address, uint32_t value)>;

  explicit RegisterFile(uint32_t unset_value = 0) : unset_(unset_value) {}

  // Read and write as the bus sees it: logged, scripted replies first.
  uint32_t read(uint32_t address, uint32_t width);
  void write(uint32_t address, uint32_t value, uint32_t width);

  // The stored value without logging or hooks (for devices and tests).
  uint32_t peek(uint32_t address) const;
  void poke(uint32_t address, uint32_t value);

  void on_read(uint32_t address, ReadHook hook);
  // A register with a write hook stores nothing itself: the hook decides.
  void on_write(uint32_t address, WriteHook hook);
  // The next reads of `address` answer these values, in order, before its hook.
  void script(uint32_t address, std::vector<uint32_t> replies);
  size_t scripted(uint32_t address) const;

  AccessLog& log() { return log_; }
  const AccessLog& log() const { return log_; }

 private:
  mutable std::mutex lock_;
  uint32_t unset_;
  std::map<uint32_t, uint32_t> values_;
  std::map<uint32_t, ReadHook> read_hooks_;
  std::map<uint32_t, WriteHook> write_hooks_;
  std::map<uint32_t, std::deque<uint32_t>> replies_;
  AccessLog log_;
};

uint32_t width_mask(uint32_t width_bytes);

}  // namespace sim
