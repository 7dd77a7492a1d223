#pragma once
// A COM port of platform/comm.h on a real pseudo-terminal pair: bytes the
// host sends come out at the terminal's far end (the slave side, a real tty
// that a test or another program opens), and bytes written there reach the
// host's input queue whenever pump() runs. Line errors and CTS/DSR are not
// modelled (SerialDevice does that).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/comm.h"

namespace sim {

class PtyLine : public os::CommDevice {
 public:
  // Opens a pair and attaches it under the port name; null when the system
  // has no pseudo-terminals.
  static std::shared_ptr<PtyLine> attach(const std::string& name);
  ~PtyLine() override;
  void detach();
  // The far end's device path (for example "/dev/pts/3").
  const std::string& far_end() const { return far_end_; }
  // Moves what the far end wrote into the host's input queue; returns the
  // bytes queued.
  uint32_t pump();

  void receive(const uint8_t* data, uint32_t n) override;

 private:
  PtyLine() = default;
  std::string name_, far_end_;
  int master_ = -1;
};

}  // namespace sim
