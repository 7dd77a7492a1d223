// The replies of a device on a COM port, as the serial port takes them:
// bytes in pieces of any size (answers to the host's writes among them),
// line errors, CTS and DSR, refused line settings, the input queue sizes the
// host sets. Every read gets at most what was asked for, and the bytes the
// host reads are the bytes the device sent, in order, less those the queue
// could not take. The input is the device's script.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_script.h"
#include "platform/comm.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

std::deque<uint8_t> g_sent;  // what the port queued and the host has not read

void Send(const std::vector<uint8_t>& bytes) {
  const uint32_t queued = os::comm_deliver("COM1", bytes.data(), static_cast<uint32_t>(bytes.size()));
  FUZZ_CHECK(queued <= bytes.size());
  g_sent.insert(g_sent.end(), bytes.begin(), bytes.begin() + queued);
}

class Scripted_line : public os::CommDevice {
 public:
  void receive(const uint8_t*, uint32_t) override {
    if (Device_script().byte() & 1) Send(Device_script().bytes(Device_script().up_to(64)));
  }
  bool configure(const os::Dcb&) override { return Device_script().byte() != 0xFF; }
  bool clear_to_send() override { return Device_script().byte() != 0xFF; }
  bool data_set_ready() override { return Device_script().byte() != 0xFF; }
};

void Check_read(const uint8_t* bytes, uint32_t n) {
  FUZZ_CHECK(n <= g_sent.size());
  for (uint32_t i = 0; i < n; ++i) {
    FUZZ_CHECK(bytes[i] == g_sent.front());
    g_sent.pop_front();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  Fuzz_device_run run(data, size, 0);
  Fuzz_script& script = Fuzz_device_run::script();
  g_sent.clear();
  os::attach_comm_device("COM1", std::make_shared<Scripted_line>());

  Physical_port* port = Dorvik_Create_physical_port(kPortSerial);
  FUZZ_CHECK(port != nullptr);
  const uint8_t setup = script.byte();
  if (setup & 1) {
    Dorvik_Set_UseWinDefaults(port, 0);
    Dorvik_SetLongParam(port, 6, (setup >> 1) & 1);  // CTS output flow control
    Dorvik_SetLongParam(port, 104, 1 + script.up_to(4096));
  }
  if (Dorvik_Initialize(port) == 1) {
    for (int op = 0; op < 24 && !script.done(); ++op) {
      switch (script.byte() % 7) {
        case 0: Send(script.bytes(script.up_to(2048))); break;
        case 1: os::comm_line_error("COM1", script.byte()); break;
        case 2: {
          const uint32_t waiting = g_sent.size();
          const auto b = static_cast<uint8_t>(Dorvik_Input(port, 0));
          if (waiting > 0) Check_read(&b, 1);
          break;
        }
        case 3: {
          const uint32_t asked = script.up_to(4096);
          std::vector<uint8_t> buffer(asked);  // exactly what is asked for
          const uint32_t got = Dorvik_Input_Multiple(port, 0, buffer.data(), asked);
          FUZZ_CHECK(got <= asked);
          Check_read(buffer.data(), got);
          break;
        }
        case 4: {
          const std::vector<uint8_t> out = script.bytes(script.up_to(600));
          FUZZ_CHECK(Dorvik_Output_Multiple(port, 0, out.data(), static_cast<uint32_t>(out.size())) <= out.size());
          break;
        }
        case 5: {
          uint32_t v = 0;
          FUZZ_CHECK(Dorvik_GetLongParam(port, 12, &v) == 1);
          FUZZ_CHECK(v == g_sent.size());
          break;
        }
        case 6: os::comm_line_ready("COM1"); break;
      }
    }
  }
  Dorvik_Destroy(port);
  os::detach_comm_device("COM1");
  FUZZ_CHECK(os::open_comm_handles() == 0);
  return 0;
}
