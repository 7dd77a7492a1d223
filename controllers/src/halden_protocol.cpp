// The Halden command protocol on the FTDI byte stream.
#include "controllers/halden.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

// Waits for the 2-byte reply into buf (bytes already there stay where no
// reply byte arrives): at least one read, then until 2 bytes came or 25 ms
// passed. The receive queue is flushed after it.
int32_t Await_reply(Physical_port* port, uint8_t* buf) {
  // The elapsed time is an unsigned difference, so it stays right when the tick count wraps.
  const uint32_t start = os::tick_count();
  uint32_t received = 0;
  do {
    os::sleep_ms(kHaldenPollMs);
    // Asks only for the missing bytes and places them behind those already received, so the 2-byte
    // buffer can't overflow.
    received += Dorvik_Input_Multiple(port, 0, buf + received, 2 - received);
  } while (received < 2 && os::tick_count() - start < kHaldenReplyWaitMs);
  Dorvik_Flush_Buffer(port, 1);
  return static_cast<int32_t>(received);
}

void Frame_of(int32_t command, int32_t value, uint8_t* f) {
  // Command 11 with value 300 becomes 0B 01 2C 00. Bits of the value above the low 16 are dropped,
  // and a clear top bit in the first byte sets a write apart from a read.
  f[0] = static_cast<uint8_t>(command & 0x7F);
  f[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  f[2] = static_cast<uint8_t>(value & 0xFF);
  f[3] = 0;
}

}  // namespace

int32_t Write_command_Halden(Physical_port* port, int32_t command, int32_t value) {
  if (port == nullptr) return 0;
  // Without this flush, bytes left over from earlier would be taken for the reply.
  Dorvik_Flush_Buffer(port, 1);
  uint8_t f[4];
  Frame_of(command, value, f);
  Dorvik_Output_Multiple(port, 0, f, 4);
  uint8_t reply[2] = {};
  return Await_reply(port, reply);
}

int32_t Write_command_noreply_Halden(Physical_port* port, int32_t command, int32_t value) {
  if (port == nullptr) return 0;
  Dorvik_Flush_Buffer(port, 1);
  uint8_t f[4];
  Frame_of(command, value, f);
  return static_cast<int32_t>(Dorvik_Output_Multiple(port, 0, f, 4));
}

int32_t Read_command_Halden(Physical_port* port, int32_t number, bool* answered) {
  if (answered != nullptr) *answered = false;
  if (port == nullptr) return 0;
  Dorvik_Flush_Buffer(port, 1);
  // The buffer holds the request and then the reply. When nothing arrives the request itself is
  // returned: reading 12 gives 0x8C00, so callers who must know pass answered.
  uint8_t buf[2] = {static_cast<uint8_t>(0x80 | (number & 0x7F)), 0};
  Dorvik_Output_Multiple(port, 0, buf, 2);
  const int32_t got = Await_reply(port, buf);
  if (answered != nullptr) *answered = got == 2;
  return buf[0] * 256 + buf[1];
}

int32_t Write_wide_value_Halden(Physical_port* port, uint32_t value) {
  // The low half goes first: 0x12345 sends 0x2345 with command 18, then 1 with command 19.
  const int32_t r = Write_command_Halden(port, 18, static_cast<int32_t>(value & 0xFFFF));
  if (r == 0) return 0;
  return Write_command_Halden(port, 19, static_cast<int32_t>(value >> 16));
}

int32_t Send_escape_frames_Halden(Physical_port* port, int32_t on) {
  if (port == nullptr) return 0;
  Dorvik_Initialize(port);
  if (on != 0) {
    const uint8_t f[2] = {0xFE, 0x20};
    Dorvik_Output_Multiple(port, 0, f, 2);
  } else {
    const uint8_t f[2] = {0xFD, 0xFD};
    Dorvik_Output_Multiple(port, 0, f, 2);
    os::sleep_ms(kHaldenEscapeGapMs);
    Dorvik_Output_Multiple(port, 0, f, 2);
  }
  return 1;
}
