// A COM port on a pseudo-terminal pair.
#include "sim/pty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sim {

std::shared_ptr<PtyLine> PtyLine::attach(const std::string& name) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return nullptr;
  }
  const char* slave = ptsname(master);
  if (slave == nullptr) {
    close(master);
    return nullptr;
  }
  // Raw bytes both ways: no echo, no line editing, no translation.
  termios t{};
  if (tcgetattr(master, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::shared_ptr<PtyLine> line(new PtyLine());
  line->name_ = name;
  line->far_end_ = slave;
  line->master_ = master;
  os::attach_comm_device(name.c_str(), line);
  return line;
}

PtyLine::~PtyLine() {
  if (master_ >= 0) close(master_);
}

void PtyLine::detach() { os::detach_comm_device(name_.c_str()); }

uint32_t PtyLine::pump() {
  uint32_t queued = 0;
  uint8_t buf[256];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    queued += os::comm_deliver(name_.c_str(), buf, static_cast<uint32_t>(n));
  }
  return queued;
}

void PtyLine::receive(const uint8_t* data, uint32_t n) {
  while (n > 0) {
    const ssize_t w = write(master_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;  // the far end's buffer is full: the rest is lost, as on a line
    data += w;
    n -= static_cast<uint32_t>(w);
  }
}

}  // namespace sim
