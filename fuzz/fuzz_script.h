#pragma once
// The replies a simulated device gives in a fuzz target, taken one by one
// from the input. An input that has run out answers 0 from then on, so every
// input is a complete script.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class Fuzz_script {
 public:
  Fuzz_script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  uint32_t dword() { return word() | (static_cast<uint32_t>(word()) << 16); }
  // A number of 0 .. limit, small ones more often than large ones.
  uint32_t up_to(uint32_t limit) {
    const uint8_t b = byte();
    const uint32_t v = (b & 0x80) ? dword() : b;
    return limit == 0xFFFFFFFFu ? v : v % (limit + 1);
  }
  // Copies count bytes of the input to out (fewer when it runs out); returns
  // how many.
  size_t copy_to(void* out, size_t count) {
    const size_t n = count < size_ - at_ ? count : size_ - at_;
    if (n > 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return n;
  }
  // count bytes of the input (fewer when it runs out).
  std::vector<uint8_t> bytes(size_t count) {
    const size_t n = count < size_ - at_ ? count : size_ - at_;
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

#include "platform/os.h"

// The libraries' message boxes and debugger output, which a fuzz run would
// print for every input, go nowhere; a message box is answered as the
// default sink answers it. A fatal exit is a finding.
inline void Fuzz_quiet_messages() {
  static const bool set = [] {
    os::set_ui_sink([](os::UiEvent event, const std::string& text, const std::string&, unsigned flags) -> int {
      if (event == os::UiEvent::FatalExit) {
        std::fprintf(stderr, "fatal exit: %s\n", text.c_str());
        std::abort();
      }
      if (event != os::UiEvent::MessageBox) return 0;
      return static_cast<int>((flags & 0xF) == os::kMbYesNo ? os::kIdYes : os::kIdOk);
    });
    return true;
  }();
  (void)set;
}

// One input's run of a device target: the script the simulated device
// answers from (Fuzz_device_run::script() while the run lasts), quiet
// messages, and the virtual clock, on which waits cost no real time.
class Fuzz_device_run {
 public:
  Fuzz_device_run(const uint8_t* data, size_t size, uint32_t clock_start) : script_(data, size) {
    Fuzz_quiet_messages();
    current_ = &script_;
    os::use_virtual_clock(true, clock_start);
  }
  ~Fuzz_device_run() {
    os::use_virtual_clock(false);
    current_ = nullptr;
  }
  Fuzz_device_run(const Fuzz_device_run&) = delete;
  Fuzz_device_run& operator=(const Fuzz_device_run&) = delete;
  static Fuzz_script& script() { return *current_; }

 private:
  Fuzz_script script_;
  static inline Fuzz_script* current_ = nullptr;
};

// What the simulated device of the running input answers from.
inline Fuzz_script& Device_script() { return Fuzz_device_run::script(); }
