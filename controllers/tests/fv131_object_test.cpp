// The FV131 object on the simulated PCI card (interface 11) with a
// controller of plain registers: defaults, the setters, programming, start
// and stop on the card's register log, the look-up-table load and NVRAM.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "controllers/fv131.h"
#include "controllers/register_controller.h"
#include "core/manager.h"
#include "platform/os.h"
#include "sim/kx133_controller.h"
#include "scan/program_set.h"
#include "scan/readout_block.h"
#include "fv131_fixture.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;


// Tests the controller object end to end against a simulated system with one card. Open makes the
// object, puts it on interface 11 and port 1, sets the version and drops the writes logged so far.
// A test then calls slots by number and takes the card's log with Written, so each expectation
// covers just the writes since the previous take; a write nobody took shows up in the next
// comparison. Bytes sent through the special output gather separately in ctl.specials, which
// taking the log does not clear. TearDown destroys whatever object o still points to.
class Fv131Object : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is process-wide state, so it is switched to virtual time at 0 before anything is
    // opened and switched back in TearDown, which keeps it from leaking into other tests.
    os::use_virtual_clock(true, 0);
    sys.set_buffer_pages(1024);
    // The card is handed the fixture's own controller, which lets a test read ctl.specials
    // directly after a call.
    sys.card(0).attach(&ctl);
  }
  void TearDown() override {
    // Tests that destroy the object themselves set o to nullptr, so it is not destroyed a second
    // time here.
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    os::use_virtual_clock(false);
  }
  // Overwrites o without destroying what it pointed to. A test that opens several versions in a
  // loop must destroy the object and clear o before the next call.
  O* Open(int32_t version = 5) {
    o = Create_controller_by_type(kControllerTypeFV131);
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    EXPECT_EQ(call_slot<int32_t>(o, kAttach_port, int32_t{1}), 1);
    call_slot<int32_t>(o, kSet_controller_version, version);
    // Attaching and setting the version may write registers; dropping those writes lets a test
    // compare its first log exactly.
    Written();
    return o;
  }
  // The controller-register writes since the last call, (register, value).
  Writes Written() { return Take_register_writes(sys.card(0).mailbox().log()); }
  static bool Touches(const Writes& w, uint32_t reg) {
    for (const auto& x : w)
      if (x.first == reg) return true;
    return false;
  }
  Fv131_private_block* p() { return Fv131_private(o); }

  sim::SimPciSystem sys{1};
  Special_output_controller ctl;
  O* o = nullptr;
};

TEST_F(Fv131Object, FactoryRowAndDefaults) {
  Open();
  EXPECT_EQ(o->controller_type, 5);
  EXPECT_STREQ(o->name, "FV131 controller");
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_speeds), 5120);
  EXPECT_EQ(o->controller_speed, 13);
  EXPECT_EQ(o->run_code, 3);
  EXPECT_EQ(o->option_bits, 0x3839);
  EXPECT_EQ(call_slot<int32_t>(o, 201), 7) << "control code 1 reads as 7";
  EXPECT_EQ(p()->control_flag08, 1);
  EXPECT_EQ(p()->mode04_value, 2);
  EXPECT_EQ(p()->lut_end, 4095);
  EXPECT_EQ(p()->scaling_type, 10);
  EXPECT_DOUBLE_EQ(p()->gamma, 0.45);
  EXPECT_EQ(p()->subarray_width, 10);
  // The reserved slot is called through a cast, so the type written here must match the real
  // function: one object pointer in, an int32_t out.
  EXPECT_EQ(reinterpret_cast<int32_t (*)(O*)>(o->reserved_fn[2])(o), 1);
  // The reset holds the controller with the start flag and returns the defaults.
  call_slot<int32_t>(o, 200, int32_t{8});
  // Moves one default away from 4095, and the control code was changed just before, so the values
  // read after the reset show that it really restores them.
  p()->lut_end = 7;
  EXPECT_EQ(call_slot<int32_t>(o, kReset_controller), 1);
  EXPECT_EQ(Written(), (Writes{{0, 0x0718}}));
  EXPECT_EQ(p()->lut_end, 4095);
  EXPECT_EQ(call_slot<int32_t>(o, 201), 7);
}

// Creates the object by hand because Open expects interface 11 to be accepted. The refusal leaves
// status 8 and no port, and the object is still destroyed by TearDown.
TEST_F(Fv131Object, InterfaceOneIsRefused) {
  o = Create_controller_by_type(kControllerTypeFV131);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{1}, uint32_t{0}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(o->port, nullptr);
}

TEST_F(Fv131Object, ExposureTimeOffline) {
  Open();
  o->expoTUnit = 3;
  // The longest exposure, in seconds as unit 3: 255 x 32768 ms = 8355840 ms = 8355.84 s. It is
  // accepted exactly, and 8355.85 is over it.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 8355.84), 1);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime), 8355.84);
  // Status is cleared first, so the 8 checked below can come from the refused call alone.
  o->status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 8355.85), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime_setting), 8355.84) << "the refused value is not kept";
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, -0.001), 0);
  // The resolution follows the value being set: 10 s after 50 ms counts
  // milliseconds (9984 ms), and 50 ms after 10 s counts microseconds.
  o->expoTUnit = 2;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 50.0), 1);
  // The programmed time is a whole count of at most 255 times a power of two, rounded down: 50000
  // us / 256 = 195.3, so 195 x 256 us = 49.92 ms.
  EXPECT_DOUBLE_EQ(p()->exposure_programmed, 49.92);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 10000.0), 1);
  // The same rounding in milliseconds: 10000 / 64 = 156.25, so 156 x 64 = 9984 ms. The request is
  // not an error although it is not met exactly.
  EXPECT_DOUBLE_EQ(p()->exposure_programmed, 9984.0);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 50.0), 1);
  EXPECT_DOUBLE_EQ(p()->exposure_programmed, 49.92);
  EXPECT_NE(o->Readout_update_mask & 0x01u, 0u);
  o->expoTUnit = 1;
  // The getter reports the programmed time in the current unit, not the requested one: 49.92 ms
  // read in unit 1 is 49920 us.
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime), 49920.0);
  EXPECT_TRUE(Written().empty()) << "the offline setter writes nothing";
}

TEST_F(Fv131Object, ExposureTimeOnline) {
  // Version 4 is used here, and the writes are checked as well as the results, since the online
  // setter goes to the registers at once.
  Open(4);
  o->expoTUnit = 2;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 0.0, int32_t{0}), 1);
  Writes w = Written();
  ASSERT_GE(w.size(), 4u);
  // Register 8 is written before register 6 in each exposure pair, and the other log checks of
  // these tests rely on that order.
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{8, 0}));
  EXPECT_EQ(w[1], (std::pair<uint32_t, uint32_t>{6, 0}));
  EXPECT_EQ(w.back().first, 0u) << "not running: zeroed and the controller held";
  // The limit is the same time in either unit: 8355840 ms and 8355.84 s pass, while one step more
  // is refused. A refused value must set status 8 and leave the log empty, so the registers keep
  // the previous exposure.
  const struct {
    double value;
    int32_t unit, result;
  } cases[] = {{-1.0, 2, 0}, {8355840.0, 2, 1}, {8355841.0, 2, 0}, {83886075.0, 2, 0}, {8355.84, 3, 1}, {8355.85, 3, 0}};
  for (const auto& c : cases) {
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, c.value, c.unit), c.result) << c.value;
    EXPECT_EQ(o->status, c.result == 0 ? 8 : 0) << c.value;
    EXPECT_EQ(Written().empty(), c.result == 0) << c.value;
  }
  // Running without a register-24 count: exposure, then the run code again.
  o->expoTUnit = 2;
  // The running flag is set by hand instead of starting the controller, so the log below holds the
  // setter's writes and none from a start.
  o->status = kObjStatusRunning;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 1000.0, int32_t{2}), 1);
  // Register 8 carries the power of two and register 6 the count: 250 x 2^2 = 1000 ms. The run
  // word follows because the controller is running.
  EXPECT_EQ(Written(), (Writes{{8, 2}, {6, 250}, {0, 0x0679}}));
  EXPECT_DOUBLE_EQ(p()->exposure_programmed, 1000.0);
}

TEST_F(Fv131Object, RegisterCountAndModeFlag) {
  Open(2);
  // A leftover value of 9 makes it visible that the setter stores 0 below version 3, while the
  // getter still answers 1 for the count of 5 it was given.
  o->slot248_word = 9;
  EXPECT_EQ(call_slot<int32_t>(o, 248, int32_t{5}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 249), 1) << "versions below 3 count 1";
  EXPECT_EQ(o->slot248_word, 0);
  // The version can change on a live object, but the count is set again afterwards, because the
  // earlier 5 was not kept as 5.
  call_slot<int32_t>(o, kSet_controller_version, int32_t{5});
  call_slot<int32_t>(o, 248, int32_t{5});
  EXPECT_EQ(call_slot<int32_t>(o, 249), 5);
  call_slot<int32_t>(o, 248, int32_t{0});
  EXPECT_EQ(call_slot<int32_t>(o, 249), 0);
  EXPECT_EQ(call_slot<int32_t>(o, 272, int32_t{1}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 273), 1);
  // The PCI port does not answer parameter 67.
  p()->port_param67 = 4;
  EXPECT_EQ(call_slot<int32_t>(o, 274), 0);
  // Set to 4 again, so the 0 found at the end is the work of slot 275 and not left over from slot
  // 274.
  p()->port_param67 = 4;
  EXPECT_EQ(call_slot<int32_t>(o, 275), 1);
  EXPECT_EQ(p()->port_param67, 0);
}

TEST_F(Fv131Object, AcquisitionModes) {
  Open();
  // Modes 4 and 5 give readout kind 3, with the codes Get_readout_code_FV131 composes for it: 17
  // without flags and 25 with flag B. The other modes in the table share kind 1 and differ in the
  // code alone, so the kind is not enough to tell them apart.
  const struct {
    int32_t mode, code, kind, flag_a, flag_b;
  } cases[] = {{1, 0, 1, 0, 0},  {3, 1, 1, 0, 0},  {4, 17, 3, 0, 0}, {5, 25, 3, 0, 1},
               {6, 4, 1, 0, 0},  {7, 20, 1, 0, 0}, {8, 28, 1, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.mode), 1) << c.mode;
    EXPECT_EQ(get_word(o, kWFv131ReadoutCode), c.code) << c.mode;
    EXPECT_EQ(get_word(o, kWReadoutKind), c.kind) << c.mode;
    EXPECT_EQ(get_word(o, kWReadoutFlagA), c.flag_a) << c.mode;
    EXPECT_EQ(get_word(o, kWReadoutFlagB), c.flag_b) << c.mode;
    EXPECT_EQ(o->slot272_word, 0) << c.mode;
  }
  // Mode 19 is stored as the kind itself with code 0, and it sets the word that the modes above
  // leave at 0.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{19}), 1);
  EXPECT_EQ(get_word(o, kWReadoutKind), 19);
  EXPECT_EQ(get_word(o, kWFv131ReadoutCode), 0);
  EXPECT_EQ(o->slot272_word, 1);
  o->status = 0;
  // Mode 2 is not in the list of accepted modes; status was cleared so that the 8 belongs to this
  // call.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{2}), 0);
  EXPECT_EQ(o->status, 8);
}

TEST(Fv131ReadoutCode, DecodeAndCompose) {
  // Decoding accepts more codes than composing yields: 7 and 21 both give type 3 with flag A, 8
  // and 29 both flags. An unknown code returns false but still fills in type 1 and no flags, so a
  // caller gets usable values either way.
  const struct {
    int32_t code, type, a, b;
    bool known;
  } cases[] = {{0, 1, 0, 0, true},  {128, 1, 0, 0, true}, {7, 3, 1, 0, true},  {21, 3, 1, 0, true},
               {8, 3, 1, 1, true},  {29, 3, 1, 1, true},  {17, 3, 0, 0, true}, {25, 3, 0, 1, true},
               {20, 1, 0, 0, false}, {-3, 1, 0, 0, false}};
  for (const auto& c : cases) {
    // Starting from -1 shows that the three outputs are written even when the code is unknown.
    int32_t t = -1, a = -1, b = -1;
    EXPECT_EQ(Decode_acqmode_FV131(c.code, &t, &a, &b), c.known) << c.code;
    EXPECT_EQ(t, c.type) << c.code;
    EXPECT_EQ(a, c.a) << c.code;
    EXPECT_EQ(b, c.b) << c.code;
  }
  // For type 3 the code is 17 + 4 x flag A + 8 x flag B, so both flags give 17 + 4 + 8 = 29. Type
  // 1 ignores the flags and gives 0.
  EXPECT_EQ(Get_readout_code_FV131(3, 0, 0), 17);
  EXPECT_EQ(Get_readout_code_FV131(3, 1, 0), 21);
  EXPECT_EQ(Get_readout_code_FV131(3, 0, 1), 25);
  EXPECT_EQ(Get_readout_code_FV131(3, 1, 1), 29);
  EXPECT_EQ(Get_readout_code_FV131(1, 1, 1), 0);
}

TEST_F(Fv131Object, ImageSizeByScheme) {
  Open();
  o->sensor_columns = 512;
  o->sensor_rows = 256;
  o->image_width = 40;
  o->image_height = 30;
  // Scheme 0 reports the sensor size, schemes 2 and 3 the stored image size. Scheme 4 takes
  // neither: its 10 columns agree with the default sub-array width, so changing that default
  // changes this row.
  const struct {
    int32_t scheme, x, y;
  } cases[] = {{0, 512, 256}, {4, 10, 10}, {2, 40, 30}, {3, 40, 30}};
  for (const auto& c : cases) {
    o->readout_scheme = c.scheme;
    EXPECT_EQ(call_slot<int32_t>(o, kGet_image_size_x), c.x) << c.scheme;
    EXPECT_EQ(call_slot<int32_t>(o, kGet_image_size_y), c.y) << c.scheme;
  }
}

// Programming without a scan program (scheme 3, slot 387 not 2) on the
// versions: the idle words, the table, counts and the reset at the end.
TEST_F(Fv131Object, ProgrammingOnVersions) {
  for (int32_t version : {2, 4, 5}) {
    Open(version);
    o->readout_scheme = 3;
    o->expoTUnit = 2;
    // 50 ms is short enough that version 5 counts it in microseconds, which the register 8 check
    // at the end of the loop depends on.
    call_slot<int32_t>(o, kSet_exposuretime, 50.0);
    const int32_t result = call_slot<int32_t>(o, kProgram_controller);
    EXPECT_EQ(result, 1) << version;
    // Bit 0x2000 of the status marks the controller as programmed.
    EXPECT_NE(o->status & 0x2000, 0) << version;
    const Writes w = Written();
    ASSERT_GE(w.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w[static_cast<size_t>(i)].first, 0u) << version;
    EXPECT_EQ(w[5].first, 0u);
    EXPECT_FALSE(Touches(w, 26)) << version;
    EXPECT_FALSE(Touches(w, 4)) << version;
    EXPECT_EQ(Touches(w, 24), version >= 5) << version << ": only the reset's zero";
    EXPECT_EQ(Touches(w, 16), version >= 3) << version << ": the look-up table";
    // Exposure of 50 ms: microseconds on version 5, milliseconds below.
    bool short_count = false;
    // Bit 0x80 of the register 8 value selects microseconds. The whole log is searched, because
    // the place of the exposure write differs between versions, which write different registers
    // before it.
    for (const auto& x : w)
      if (x.first == 8 && (x.second & 0x80u) != 0) short_count = true;
    EXPECT_EQ(short_count, version >= 5) << version;
    // Open replaces o on the next round, so this version's object has to be destroyed here and o
    // cleared for TearDown.
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(Fv131Object, StartAndStop) {
  Open(5);
  o->expoTUnit = 2;
  call_slot<int32_t>(o, kSet_exposuretime, 1000.0);
  EXPECT_EQ(call_slot<int32_t>(o, kStart_controller), 1);
  EXPECT_NE(o->status & 1, 0);
  Writes w = Written();
  // 24, the mode word, held with start, exposure, the run code.
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{24, 0}));
  EXPECT_EQ(w[1].first, 14u);
  EXPECT_EQ(w[2], (std::pair<uint32_t, uint32_t>{0, 0x0409}));
  EXPECT_EQ(w[3], (std::pair<uint32_t, uint32_t>{8, 2}));
  EXPECT_EQ(w[4], (std::pair<uint32_t, uint32_t>{6, 250}));
  // The run word and the idle word 0x0671 written at the stop differ in bit 0x08 alone, the start
  // flag.
  EXPECT_EQ(w[5], (std::pair<uint32_t, uint32_t>{0, 0x0679}));
  EXPECT_EQ(call_slot<int32_t>(o, kStop_controller), 1);
  EXPECT_EQ(o->status & 1, 0);
  w = Written();
  // Six zeroings of the exposure, then the mode reset and the idle word.
  ASSERT_EQ(w.size(), 15u);
  // The writes come in pairs of register 8 and register 6, hence the step of 2: six pairs fill
  // entries 0 to 11, and three more writes make up the 15.
  for (size_t i = 0; i < 12; i += 2) {
    EXPECT_EQ(w[i], (std::pair<uint32_t, uint32_t>{8, 0}));
    EXPECT_EQ(w[i + 1], (std::pair<uint32_t, uint32_t>{6, 0}));
  }
  EXPECT_EQ(w[12], (std::pair<uint32_t, uint32_t>{24, 0}));
  EXPECT_NE(w[13].second & 0xC0u, 0u);
  EXPECT_EQ(w[14], (std::pair<uint32_t, uint32_t>{0, 0x0671}));
  // With a register-24 count the start is the run start.
  call_slot<int32_t>(o, 248, int32_t{3});
  // With a count of 3 stored, the first write carries the 3 where the plain start above wrote 0 to
  // register 24.
  call_slot<int32_t>(o, kStart_controller);
  w = Written();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{24, 3}));
  EXPECT_EQ(call_slot<int32_t>(o, kStop_run), 1);
  EXPECT_EQ(o->status & 1, 0);
}

TEST_F(Fv131Object, LookUpTableLoad) {
  Open();
  // A null table asks the object to compute the curve from its private block; a table passed in is
  // sent as it stands.
  EXPECT_EQ(call_slot<int32_t>(o, kLoad_lut, static_cast<const uint8_t*>(nullptr)), 1);
  Writes w = Written();
  // One write to register 18, then one write to register 16 for each entry, so table entry i is
  // found at log entry i + 1.
  ASSERT_EQ(w.size(), 1u + kFv131LutEntries);
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{18, 0}));
  std::vector<uint8_t> table(kFv131LutEntries);
  Compute_lut_FV131(*p(), table.data());
  for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(w[i + 1], (std::pair<uint32_t, uint32_t>{16, table[i]})) << i;
  // A flat table of 0x5A cannot be mistaken for the computed curve, whose first entry is 0 with
  // the default settings.
  std::vector<uint8_t> given(kFv131LutEntries, 0x5A);
  o->status = kObjStatusRunning;
  call_slot<int32_t>(o, kLoad_lut, static_cast<const uint8_t*>(given.data()));
  w = Written();
  // One write more than when idle: the load ends by writing register 0, so a running controller
  // goes on running after its table was replaced.
  ASSERT_EQ(w.size(), 2u + kFv131LutEntries);
  EXPECT_EQ(w[1], (std::pair<uint32_t, uint32_t>{16, 0x5A}));
  EXPECT_EQ(w.back().first, 0u) << "running: the run code again";
}

TEST_F(Fv131Object, NvramKinds) {
  Open(4);
  uint8_t bytes[4] = {1, 2, 3, 4};
  // Version 4 refuses the write and read of kind 1, and kinds 2 and 500 are tried on the same
  // version. The empty log at the end covers the four calls together.
  EXPECT_EQ(call_slot<int32_t>(o, kWrite_nvram, int32_t{1}, int32_t{0}, bytes, int32_t{4}), 0) << "version 4";
  EXPECT_EQ(call_slot<int32_t>(o, kWrite_nvram, int32_t{2}, int32_t{0}, bytes, int32_t{4}), 0);
  uint8_t back[4] = {};
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{1}, int32_t{0}, back, int32_t{4}), 0) << "version 4";
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{500}, int32_t{0}, back, int32_t{4}), 0);
  EXPECT_TRUE(Written().empty()) << "refused kinds touch nothing";
}

}  // namespace

namespace {

// The register-2 addresses written, in order.
std::vector<uint32_t> Addresses(const Writes& w) {
  // Order and repeats are kept, since the tests compare the exact sequence, such as 0x7E00, 0, 0.
  std::vector<uint32_t> out;
  for (const auto& x : w)
    if (x.first == 2) out.push_back(x.second);
  return out;
}

// Scheme 0: the main program at 0 (and on version 5 the leading program at
// 0x7E00 first), sent byte by byte through the special output.
TEST_F(Fv131Object, ScanProgramOnScheme0) {
  for (int32_t version : {4, 5}) {
    Open(version);
    o->sensor_columns = 64;
    o->sensor_rows = 32;
    // The special outputs are not part of the card's log and the controller outlives each object,
    // so bytes from the previous version would still be here.
    ctl.specials.clear();
    EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1) << version;
    const Writes w = Written();
    const std::vector<uint32_t> a = Addresses(w);
    if (version >= 5) {
      // The leading program's address comes first, then the main program's 0, and a second 0 that
      // puts the address back to the start after sending.
      EXPECT_EQ(a, (std::vector<uint32_t>{0x7E00, 0, 0}));
      EXPECT_TRUE(Touches(w, 26));
      EXPECT_TRUE(Touches(w, 4));
    } else {
      EXPECT_EQ(a, (std::vector<uint32_t>{0, 0}));
      EXPECT_FALSE(Touches(w, 26));
      EXPECT_FALSE(Touches(w, 4));
    }
    EXPECT_FALSE(ctl.specials.empty()) << version;
    for (const auto& s : ctl.specials) EXPECT_EQ(s.first, 0u);
    EXPECT_EQ(p()->control_flag08, 1);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// The main program's limit: below 0x7E00 on version 5, below 32768 below
// it (programs padded to a length by the readout block's minimum). On
// version 5 the padded leading program is too long as well: the result is
// 0 either way, and the main program is still written when it fits.
TEST_F(Fv131Object, ScanProgramLimits) {
  // The lengths sit on both sides of each limit: 32255 is 0x7DFF, the last below 0x7E00, and 32767
  // is the last below 32768. The first row returns 0 although the main program is sent, so the
  // result alone does not say whether the controller got a program.
  const struct {
    int32_t version, length, result;
    bool main_written;
  } cases[] = {{5, 32255, 0, true}, {5, 32256, 0, false}, {4, 32767, 1, true}, {4, 32768, 0, false}};
  for (const auto& c : cases) {
    Open(c.version);
    o->sensor_columns = 16;
    o->sensor_rows = 16;
    ctl.specials.clear();
    // The minimum length pads the program to exactly the size under test, so the sensor size does
    // not matter for the limit.
    Readout_block(o)->minimum_length = c.length;
    o->status = 0;
    EXPECT_EQ(Load_scan_program_FV131(o), c.result) << c.version << " " << c.length;
    EXPECT_EQ(o->status, c.result == 0 ? 32 : 0) << c.length;
    // One special output is sent per byte, padding included, so their number is the program length
    // or 0.
    EXPECT_EQ(ctl.specials.size(), c.main_written ? static_cast<size_t>(c.length) : 0u) << c.length;
    const std::vector<uint32_t> a = Addresses(Written());
    const std::vector<uint32_t> expected = c.main_written ? std::vector<uint32_t>{0, 0} : std::vector<uint32_t>();
    EXPECT_EQ(a, expected) << c.length;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(Fv131Object, ReadoutPresetsNeedVersion5AndASet) {
  Open(4);
  // The build is refused on version 4, so the object still has no program set after the switch to
  // version 5 below, and preset 1 is refused there too.
  EXPECT_EQ(Build_clean_programs_FV131(o), 0);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, int32_t{1}), 0);
  EXPECT_TRUE(Written().empty());
  call_slot<int32_t>(o, kSet_controller_version, int32_t{5});
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, int32_t{1}), 0) << "no set built";
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, int32_t{32}), 0);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, int32_t{-1}), 0);
  EXPECT_TRUE(Written().empty());
}

}  // namespace

namespace {

TEST_F(Fv131Object, TimingPresets) {
  Open(5);
  o->expoTUnit = 3;
  // The accepted rows show how the program number is formed. Speed 3 gives index - 1 (index 9: 8).
  // Speed 2 gives 8 + index or 17 + index, and for type 1 the time decides: index 3 gives 11 at
  // 0.1 and 20 at 0.05. Speed 1 gives 27 to 29 by the time. The refused rows have an unlisted
  // time, type 0, speed 4 and index 10.
  const struct {
    int32_t type;
    double x;
    int32_t speed, index, result;
    double exposure;
    int32_t program;
  } cases[] = {
      {1, 0.5, 1, 1, 1, 0.03125, 27}, {1, 0.1, 1, 1, 1, 0.025, 29}, {1, 0.05, 1, 1, 1, 0.05, 28},
      {1, 0.01, 1, 1, 0, -1.0, -1},   {2, 0.2, 2, 4, 1, 0.2, 12},   {3, 0.2, 3, 9, 1, 0.2, 8},
      {1, 0.05, 2, 3, 1, 0.05, 20},   {1, 0.1, 2, 3, 1, 0.025, 11}, {1, 0.1, 3, 3, 1, 0.1, 2},
      {0, 0.1, 1, 1, 0, -1.0, -1},    {1, 0.1, 4, 1, 0, -1.0, -1},  {1, 0.1, 1, 10, 0, -1.0, -1},
  };
  for (const auto& c : cases) {
    // The index is cleared and the outputs preset to -1, so a refused row proves that it stores no
    // index and leaves both outputs alone.
    p()->timing_preset_index = 0;
    double exposure = -1.0;
    int32_t program = -1;
    EXPECT_EQ(call_slot<int32_t>(o, 396, c.type, c.x, c.speed, c.index, &exposure, &program), c.result) << c.x;
    EXPECT_DOUBLE_EQ(exposure, c.exposure) << c.type << " " << c.x;
    EXPECT_EQ(program, c.program) << c.type << " " << c.x;
    EXPECT_EQ(p()->timing_preset_index, c.result == 1 ? c.index : 0);
  }
  // The exposure of the last preset went online, in seconds.
  EXPECT_DOUBLE_EQ(o->exposuretime_setting, 0.1);
  call_slot<int32_t>(o, kSet_controller_version, int32_t{4});
  double exposure = -1.0;
  int32_t program = -1;
  // The same arguments succeed in the table above; the version is what refuses them here.
  EXPECT_EQ(call_slot<int32_t>(o, 396, int32_t{2}, 0.2, int32_t{2}, int32_t{4}, &exposure, &program), 0);
}

}  // namespace

namespace {

// Scheme 2 on version 5: the clean programs on 256-byte pages of the
// object's own set; a preset puts its page in register 4 and its frame in
// the size words. A second object's set does not change the first's.
TEST_F(Fv131Object, CleanProgramsAndPresets) {
  Open(5);
  o->sensor_columns = 64;
  o->sensor_rows = 32;
  o->readout_scheme = 2;
  ctl.specials.clear();
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  const std::vector<uint32_t> a = Addresses(Written());
  ASSERT_GE(a.size(), 2u);
  // Register 4 holds a page number in its high byte, so a program that did not start on a multiple
  // of 256 could not be selected.
  for (uint32_t address : a) EXPECT_EQ(address % 256, 0u) << address;
  EXPECT_EQ(a.back(), 0u);
  EXPECT_EQ(p()->active_preset_value, 0) << "cleared by the build";

  int32_t built = -1;
  // The search has side effects: each accepted call selects its preset. It stops at the first one
  // whose page is above 0, since page 0 could not be told from a register value that was not set.
  for (int32_t i = 0; i < kScanProgramCount && built < 0; ++i)
    if (call_slot<int32_t>(o, kSet_readout_preset, i) == 1 && p()->register4_value > 0) built = i;
  ASSERT_GE(built, 0) << "a program behind the first page";
  const int32_t page = p()->register4_value;
  EXPECT_EQ(p()->active_preset_value, page);
  EXPECT_EQ(o->readout_preset, built);
  Written();
  // Both sizes are made invalid, so the checks below show that selecting the preset again writes
  // them.
  o->image_width = o->image_height = -1;
  call_slot<int32_t>(o, kSet_readout_preset, built);
  // Selecting a preset takes one register write. Page 3, for example, would be sent as 3 << 8 =
  // 0x0300; the mask matches the 16 bits kept by the log.
  EXPECT_EQ(Written(), (Writes{{4, static_cast<uint32_t>(page << 8) & 0xFFFFu}}));
  EXPECT_EQ(o->image_width, o->image_width2);
  EXPECT_EQ(o->image_height, o->image_height2);
  EXPECT_GE(o->image_width, 0);
  EXPECT_GE(o->image_height, 0);

  O* other = Create_controller_by_type(kControllerTypeFV131);
  ASSERT_NE(other, nullptr);
  // A sensor size other than the first object's gives different programs, so a set shared between
  // objects would show in the page checked at the end.
  other->sensor_columns = 16;
  other->sensor_rows = 16;
  EXPECT_EQ(Build_clean_programs_FV131(other), 1) << "no port: downloads go nowhere";
  // TearDown knows only o, so the second object is destroyed by hand, and before the first one's
  // preset is selected again.
  call_slot<int32_t>(other, kDestroy);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, built), 1);
  EXPECT_EQ(p()->register4_value, page);
}

}  // namespace
