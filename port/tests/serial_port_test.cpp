// The serial ports (types 6 and 17) over simulated serial devices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/serial_device.h"

namespace {

using Bytes = std::vector<uint8_t>;
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class SerialPortTest : public ::testing::Test {
 protected:
  // Takes the heap and handle counts before any port exists; the tear-down compares against them,
  // so a test that leaks fails.
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    heap_ = os::heap_live_blocks();
    handles_ = os::open_comm_handles();
  }
  // Destroying the ports closes their COM handles, and the devices are detached after that. The
  // counts are compared last, when nothing of the test should remain. A port that a test destroys
  // itself must also leave ports_, or it is destroyed a second time here.
  void TearDown() override {
    for (Physical_port* p : ports_) Dorvik_Destroy(p);
    for (auto& d : devices_) d->detach();
    EXPECT_EQ(os::open_comm_handles(), handles_) << "COM handles left open";
    EXPECT_EQ(os::heap_live_blocks(), heap_) << "heap blocks left";
    os::use_virtual_clock(false);
  }
  // The reference stays valid when more devices are added, because the vector holds shared
  // pointers and the device itself does not move.
  sim::SerialDevice& device(const std::string& name) {
    devices_.push_back(sim::SerialDevice::attach(name));
    return *devices_.back();
  }
  Physical_port* port(uint32_t type = kPortSerial) {
    Physical_port* p = Dorvik_Create_physical_port(type);
    if (p) ports_.push_back(p);
    return p;
  }
  // The preset 0xDEAD makes an untouched value visible, and the call's own result is checked here
  // so that tests need only compare values.
  static uint32_t get(Physical_port* p, uint32_t id) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(Dorvik_GetLongParam(p, id, &v), 1u) << "id " << id;
    return v;
  }
  // Asks for count bytes in a buffer four bytes longer, filled with 0xEE. The byte right after the
  // requested range must be untouched: for a count of 3 that is b[3]. The result is cut to the
  // number of bytes received.
  static Bytes read(Physical_port* p, uint32_t count) {
    Bytes b(count + 4, 0xEE);
    const uint32_t n = Dorvik_Input_Multiple(p, 0, b.data(), count);
    EXPECT_EQ(b[count], 0xEE) << "wrote past the count";
    b.resize(n);
    return b;
  }

  std::vector<std::shared_ptr<sim::SerialDevice>> devices_;
  std::vector<Physical_port*> ports_;
  long heap_ = 0;
  int handles_ = 0;
};

TEST_F(SerialPortTest, CreationKeepsItsOwnSettingsAndNeedsAnOpenBeforeAnyTransfer) {
  for (uint32_t type : {kPortSerial, kPortSerial2}) {
    Physical_port* p = port(type);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(Dorvik_Get_classname(p), "SERIAL PORT");
    EXPECT_EQ(get(p, 2), 9600u);
    EXPECT_EQ(get(p, 3), 8u);
    EXPECT_EQ(get(p, 20), 0u);
    EXPECT_EQ(get(p, 27), 0u);
    EXPECT_EQ(get(p, 104), 4096u);
    EXPECT_EQ(get(p, 18), 512u);  // the output queue, slot 36
    EXPECT_EQ(get(p, 6), 0u);
    EXPECT_EQ(get(p, 10), 0u);
    EXPECT_EQ(Dorvik_Get_UseWinDefaults(p), 1u);
    // Id 26 is the error code: 2 from creation until Initialize, 1 after a successful open and 3
    // when the COM port cannot be opened.
    EXPECT_EQ(get(p, 26), 2u);
    EXPECT_EQ(get(p, 103), os::kInvalidCommHandle);
    uint8_t b[4] = {1, 2, 3, 4};
    // No handle is open yet, so the transfers, the reset and the flush below answer 0.
    EXPECT_EQ(Dorvik_Output(p, 0, 'x'), 0u);
    EXPECT_EQ(Dorvik_Input(p, 0), 0u);
    EXPECT_EQ(Dorvik_Output_Multiple(p, 0, b, 4), 0u);
    EXPECT_EQ(Dorvik_Input_Multiple(p, 0, b, 4), 0u);
    EXPECT_EQ(Dorvik_Reset_Interface(p), 0u);
    EXPECT_EQ(Dorvik_Flush_Buffer(p, 3), 0u);
    EXPECT_EQ(get(p, 12), 0u);
  }
}

TEST_F(SerialPortTest, TheDeviceNumberNamesTheComPort) {
  struct Case {
    uint32_t number;
    const char* name;
  };
  // Numbers 1 to 32 name the COM port directly; 0 and 33 fall back to COM1.
  for (const Case& c : {Case{0, "COM1"}, Case{1, "COM1"}, Case{5, "COM5"}, Case{32, "COM32"}, Case{33, "COM1"}}) {
    sim::SerialDevice& d = device(c.name);
    Physical_port* p = port();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Dorvik_SetLongParam(p, 8, c.number), 1u);
    // The number reads back as it was given, even where the fallback picks another port.
    EXPECT_EQ(get(p, 8), c.number);
    EXPECT_EQ(Dorvik_Initialize(p), 1u) << c.number;
    EXPECT_EQ(get(p, 16), 1u) << "one device";
    EXPECT_EQ(Dorvik_Output(p, 0, 0x141), 1u);
    // A single output sends the low byte, so 0x141 arrives as 0x41.
    EXPECT_EQ(d.received(), Bytes{0x41}) << c.number;
    // The first two cases both use COM1, so the port must be closed before the next one opens.
    // Taking it out of ports_ keeps the tear-down from destroying it again.
    Dorvik_Destroy(p);
    ports_.pop_back();
    EXPECT_FALSE(d.dtr()) << "a close drops DTR";
    d.detach();
    devices_.pop_back();
  }
}

TEST_F(SerialPortTest, AComPortThatCannotBeOpenedLeavesErrorCodeThree) {
  Physical_port* p = port();
  // No device has been attached yet, so there is nothing to open.
  EXPECT_EQ(Dorvik_Initialize(p), 0u);
  EXPECT_EQ(get(p, 26), 3u);
  // Another port holds it: the same.
  device("COM1");
  Physical_port* first = port();
  Physical_port* second = Dorvik_Create_physical_port_ex(kPortSerial, 7);  // another instance, device 0 too
  ports_.push_back(second);
  ASSERT_NE(first, second);
  EXPECT_EQ(Dorvik_Initialize(first), 1u);
  EXPECT_EQ(Dorvik_Initialize(second), 0u);
  EXPECT_EQ(get(second, 26), 3u);
  // Once the device is there, the next Initialize opens it.
  EXPECT_EQ(Dorvik_Initialize(p), 0u);
  Dorvik_Destroy(first);
  // The list holds p, first and second in that order, which puts first at index 1.
  ports_.erase(ports_.begin() + 1);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  // The successful open replaces the earlier code 3, and the same port object is used throughout.
  EXPECT_EQ(get(p, 26), 1u);
}

TEST_F(SerialPortTest, ThePortsSettingsApplyOnlyWhenTheSystemsAreNotUsed) {
  sim::SerialDevice& d = device("COM1");
  Physical_port* p = port();
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  EXPECT_TRUE(d.settings().empty()) << "9600 8N1 is not applied by default";
  Dorvik_SetLongParam(p, 2, 115200);
  Dorvik_SetLongParam(p, 6, 1);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  EXPECT_TRUE(d.settings().empty());
  EXPECT_EQ(Dorvik_Set_UseWinDefaults(p, 0), 1u);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  // Three calls to Initialize leave one applied setting, the one made after the system's defaults
  // were turned off.
  ASSERT_EQ(d.settings().size(), 1u);
  const os::Dcb dcb = d.settings()[0];
  EXPECT_EQ(dcb.baud_rate, 115200u);
  EXPECT_EQ(dcb.byte_size, 8);
  EXPECT_EQ(dcb.parity, 0);
  // In the Windows DCB a stop-bit code of 0 means one stop bit.
  EXPECT_EQ(dcb.stop_bits, 0);
  EXPECT_TRUE(dcb.flags & os::kDcbBinary);
  // This flag comes from id 6, set to 1 above.
  EXPECT_TRUE(dcb.flags & os::kDcbOutxCtsFlow);
  EXPECT_FALSE(dcb.flags & (os::kDcbOutxDsrFlow | os::kDcbParity | os::kDcbOutX | os::kDcbInX | os::kDcbNull));
}

TEST_F(SerialPortTest, ARefusedSettingMakesInitializeFail) {
  sim::SerialDevice& d = device("COM1");
  Physical_port* p = port();
  Dorvik_Set_UseWinDefaults(p, 0);
  d.refuse_next_setting();
  EXPECT_EQ(Dorvik_Initialize(p), 0u);
  // A refused setting leaves code 0, which sets it apart from the 3 of a port that cannot be
  // opened.
  EXPECT_EQ(get(p, 26), 0u);
  // A setting the line cannot take (5 to 8 data bits) is refused as well.
  Dorvik_SetLongParam(p, 3, 9);
  EXPECT_EQ(Dorvik_Initialize(p), 0u);
  Dorvik_SetLongParam(p, 3, 7);
  // The port recovers with a valid size; neither refusal requires a new port.
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  EXPECT_EQ(d.settings().back().byte_size, 7);
}

TEST_F(SerialPortTest, BytesGoOutAndRepliesComeBackNeverMoreThanAreWaiting) {
  sim::SerialDevice& d = device("COM1");
  Physical_port* p = port();
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  d.script_replies(4, {bytes("OK:1234"), bytes("E")});
  const Bytes cmd = bytes("ping");
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0, cmd.data(), 4), 4u);
  EXPECT_EQ(d.received(), cmd);
  // The four bytes of the command released the first scripted reply, 7 bytes long. The second
  // reply has not arrived, or the count would be 8.
  EXPECT_EQ(get(p, 12), 7u);
  EXPECT_EQ(read(p, 3), bytes("OK:"));
  EXPECT_EQ(Dorvik_Input(p, 0), static_cast<uint32_t>('1'));
  // Ten bytes are asked for but three are left after "OK:" and "1", and the read returns those
  // without waiting for more.
  EXPECT_EQ(read(p, 10), bytes("234"));
  // Nothing waiting: at once, no time passes.
  const uint32_t before = os::tick_count();
  EXPECT_EQ(Dorvik_Input(p, 0), 0u);
  EXPECT_EQ(read(p, 5), Bytes{});
  // The clock is virtual, so equal ticks prove that neither empty read waited.
  EXPECT_EQ(os::tick_count(), before);
  EXPECT_EQ(get(p, 26), 1u);
  EXPECT_EQ(get(p, 25), 0u);
}

TEST_F(SerialPortTest, ACharacterIsSentAheadOfQueuedOutput) {
  sim::SerialDevice& d = device("COM1");
  Physical_port* p = port();
  // The port's own settings must be in force, or the CTS flow control set next would not be
  // applied.
  Dorvik_Set_UseWinDefaults(p, 0);
  Dorvik_SetLongParam(p, 6, 1);  // CTS output flow control
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  d.set_clear_to_send(false);
  const Bytes data = bytes("abc");
  // The far side is not ready, yet the call reports 3: bytes count as written once they are in the
  // output queue.
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0, data.data(), 3), 3u);
  EXPECT_EQ(get(p, 19), 3u) << "waiting in the output queue";
  EXPECT_EQ(Dorvik_Output(p, 0, '!'), 1u);
  d.set_clear_to_send(true);
  EXPECT_EQ(d.received(), bytes("!abc"));
  EXPECT_EQ(get(p, 19), 0u);
  // More than the output queue holds: the rest waits out the write time-out.
  d.set_clear_to_send(false);
  Bytes big(600, 'z');
  const uint32_t before = os::tick_count();
  // The output queue holds 512 bytes, so 88 of the 600 do not fit, and the call gives up after at
  // least 1000 ms of virtual time.
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0, big.data(), 600), 512u);
  EXPECT_GE(os::tick_count() - before, 1000u);
  // A flush with 2 empties the output queue, so the 512 bytes waiting there are dropped.
  EXPECT_EQ(Dorvik_Flush_Buffer(p, 2), 1u);
  EXPECT_EQ(get(p, 19), 0u);
}

TEST_F(SerialPortTest, LineErrorsGoToTheStatusWordAndClearTheErrorCode) {
  sim::SerialDevice& d = device("COM1");
  Physical_port* p = port();
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  d.send(bytes("xy"));
  d.line_error(os::kCeFrame | os::kCeRxParity);
  // The character is still delivered although the same call reports the line errors.
  EXPECT_EQ(Dorvik_Input(p, 0), static_cast<uint32_t>('x'));
  EXPECT_EQ(get(p, 25), uint32_t{os::kCeFrame | os::kCeRxParity});
  EXPECT_EQ(get(p, 26), 0u);
  // The mask is kept until the next operation; the code until Initialize.
  EXPECT_EQ(Dorvik_Input(p, 0), static_cast<uint32_t>('y'));
  // The status word describes the latest operation, so a clean read resets it, while the error
  // code stays 0 until the port is initialized again.
  EXPECT_EQ(get(p, 25), 0u);
  EXPECT_EQ(get(p, 26), 0u);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  EXPECT_EQ(get(p, 26), 1u);
  // Bytes beyond the input queue are lost and reported as an overflow.
  Dorvik_SetLongParam(p, 104, 16);
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  // The input queue was cut to 16 bytes, so 16 of the 20 are accepted and four are lost.
  EXPECT_EQ(d.send(Bytes(20, 'q')), 16u);
  EXPECT_EQ(read(p, 32), Bytes(16, 'q'));
  EXPECT_EQ(get(p, 25), uint32_t{os::kCeRxOver});
  // A line error seen by the reset.
  d.line_error(os::kCeBreak);
  EXPECT_EQ(Dorvik_Reset_Interface(p), 1u);
  // The reset answers 1 and still records the break it found.
  EXPECT_EQ(get(p, 25), uint32_t{os::kCeBreak});
}

TEST_F(SerialPortTest, FlushPurgesTheQueuesItIsToldTo) {
  sim::SerialDevice& d = device("COM1");
  Physical_port* p = port();
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  d.send(bytes("abc"));
  // Bit 0 of the argument selects the input queue and bit 1 the output queue. With 2, the three
  // received bytes stay; with 1 or 3 they go.
  EXPECT_EQ(Dorvik_Flush_Buffer(p, 2), 1u);
  EXPECT_EQ(get(p, 12), 3u);
  EXPECT_EQ(Dorvik_Flush_Buffer(p, 1), 1u);
  EXPECT_EQ(get(p, 12), 0u);
  d.send(bytes("abc"));
  EXPECT_EQ(Dorvik_Flush_Buffer(p, 3), 1u);
  EXPECT_EQ(get(p, 12), 0u);
  d.send(bytes("abc"));
  // A reset empties the input queue without a separate flush.
  EXPECT_EQ(Dorvik_Reset_Interface(p), 1u);
  EXPECT_EQ(get(p, 12), 0u);
}

TEST_F(SerialPortTest, ChangedQueueSizesOrDeviceReopenTheComPort) {
  device("COM1");
  device("COM2");
  Physical_port* p = port();
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  const uint32_t handle = get(p, 103);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  EXPECT_EQ(get(p, 103), handle) << "nothing changed: kept open";
  Dorvik_SetLongParam(p, 104, 1024);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  const uint32_t reopened = get(p, 103);
  // A new queue size takes effect by closing and opening the port again, which shows as a
  // different handle.
  EXPECT_NE(reopened, handle);
  Dorvik_SetLongParam(p, 8, 2);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  EXPECT_NE(get(p, 103), reopened);
  // After two reopenings one extra handle is open, so the earlier ones were closed.
  EXPECT_EQ(os::open_comm_handles(), handles_ + 1);
}

TEST_F(SerialPortTest, EachPortRemembersTheQueueSizesOfItsOwnOpen) {
  device("COM1");
  sim::SerialDevice& second = device("COM2");
  Physical_port* a = port();
  Physical_port* b = Dorvik_Create_physical_port_ex(kPortSerial2, 5);
  ports_.push_back(b);
  Dorvik_SetLongParam(b, 8, 2);
  ASSERT_EQ(Dorvik_Initialize(a), 1u);  // COM1 with 4096 bytes
  Dorvik_SetLongParam(b, 104, 200);
  ASSERT_EQ(Dorvik_Initialize(b), 1u);  // COM2 with 200 bytes
  Dorvik_SetLongParam(a, 104, 200);
  // The latest open, by b, already used 200 bytes. If the ports shared one remembered size, a
  // would see no change and keep its 4096-byte queue.
  ASSERT_EQ(Dorvik_Initialize(a), 1u);  // COM1 must now hold 200 bytes too
  Dorvik_SetLongParam(b, 8, 1);
  Dorvik_SetLongParam(a, 8, 2);
  // a moves to COM2: the device there sees a's queue of 200 bytes.
  Dorvik_Destroy(b);
  // b was the last port added, so removing the last entry matches the one just destroyed. It had
  // to go first, because it held COM2.
  ports_.pop_back();
  ASSERT_EQ(Dorvik_Initialize(a), 1u);
  // Of 300 bytes 200 are accepted, the queue size a asked for.
  EXPECT_EQ(second.send(Bytes(300, 1)), 200u);
}

}  // namespace

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "sim/pty_line.h"

namespace {

TEST_F(SerialPortTest, BytesCrossARealPseudoTerminal) {
  // Attaching gives null where the system offers no pseudo-terminal, and the test is then skipped,
  // not failed.
  auto line = sim::PtyLine::attach("COM7");
  if (!line) GTEST_SKIP() << "no pseudo-terminals here";
  // The open is non-blocking, so the polling loop below can give up instead of hanging when
  // nothing arrives.
  const int far = ::open(line->far_end().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (far < 0) {
    line->detach();
    GTEST_SKIP() << "the terminal's far end cannot be opened here";
  }
  termios t{};
  ASSERT_EQ(tcgetattr(far, &t), 0);
  // Raw mode turns off echo and newline translation; otherwise "hello\n" could arrive changed and
  // the sent bytes could come back.
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(far, TCSANOW, &t), 0);
  Physical_port* p = port();
  Dorvik_SetLongParam(p, 8, 7);
  ASSERT_EQ(Dorvik_Initialize(p), 1u);
  const Bytes hello = bytes("hello\n");
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0, hello.data(), 6), 6u);
  char got[16] = {};
  ssize_t n = 0;
  // The bytes may arrive in pieces, so the loop collects them until six are there or 100 tries
  // have passed, with a pause of 1 ms after an empty try.
  for (int i = 0; i < 100 && n < 6; ++i) {
    const ssize_t r = ::read(far, got + n, sizeof got - 1 - n);
    if (r > 0) n += r; else usleep(1000);
  }
  EXPECT_EQ(std::string(got, n), "hello\n");
  ASSERT_EQ(::write(far, "world", 5), 5);
  uint32_t queued = 0;
  for (int i = 0; i < 100 && queued < 5; ++i) {
    // Bytes written at the far end reach the port's input through pump, which returns how many it
    // moved. The read below does not wait, so the five bytes must be queued first.
    queued += line->pump();
    if (queued < 5) usleep(1000);
  }
  EXPECT_EQ(read(p, 16), bytes("world"));
  ::close(far);
  // The port closes its handle before the line is detached. The line is not in devices_, so the
  // tear-down would not detach it.
  Dorvik_Destroy(p);
  ports_.pop_back();
  line->detach();
}

}  // namespace
