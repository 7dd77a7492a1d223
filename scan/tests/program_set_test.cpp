// Scan program sets: the window placement, the choice of programs, and
// whole sets built and downloaded through a PCI port into a simulated scan
// memory with its size limit.
#include <gtest/gtest.h>

#include <memory>

#include "core/registers.h"
#include "platform/device.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "scan/program_set.h"
#include "scan/scan_time.h"
#include "scan/writer.h"
#include "scan_fixture.h"
#include "sim/pci_card.h"
#include "sim/scan_memory.h"

namespace {

using namespace scantest;

TEST(AxisWindow, PlacementsByHand) {
  struct Case {
    int32_t group, sensor, size, placement, split, factor, ratio, option;
    int32_t start, end, result;
  };
  const Case cases[] = {
      {1, 1000, 100, 2, 0, 1, 1, 0, 451, 550, 100},   // centred
      {1, 1000, 100, 1, 0, 1, 1, 0, 351, 450, 100},   // just below the centre
      {1, 1000, 100, 3, 0, 1, 1, 0, 551, 650, 100},   // just above it
      {1, 250, 100, 1, 0, 1, 1, 0, 1, 100, 100},      // not near: at the low end
      {1, 250, 100, 3, 0, 1, 1, 0, 151, 250, 100},    // at the high end
      {1, 1000, 200, 2, 1, 1, 1, 0, 451, 550, 100},   // split: half the size
      {2, 50, 100, 2, 0, 1, 1, 0, 1, 50, 25},         // longer than the sensor: whole groups
      {2, 51, 100, 2, 0, 1, 1, 0, 1, 50, 25},
      {1, 1000, 100, 2, 0, 2, 1, 1, 401, 600, 100},   // skip factor 2: twice the lines
      {2, 1000, 100, 2, 0, 2, 1, 0, 401, 600, 100},   // groups without the axis option: no factor
      {1, 1000, 100, 2, 0, 3, 2, 1, 426, 575, 100},   // factor 3, ratio 2
  };
  for (const Case& c : cases) {
    int32_t s = 0, e = 0;
    EXPECT_EQ(Compute_axis_window(&s, &e, c.group, c.sensor, c.size, c.placement, c.split, c.factor, c.ratio,
                                  c.option),
              c.result)
        << c.sensor << " " << c.placement;
    EXPECT_EQ(s, c.start);
    EXPECT_EQ(e, c.end);
  }
}

int32_t g_param29 = 0, g_param30 = 0;
int32_t Get_long_param_stub(Controller_object*, int32_t code, int32_t* value) {
  if (code == 29) *value = g_param29;
  if (code == 30) *value = g_param30;
  return 1;
}

TEST(SelectPrograms, ModeAndVariantsFromTheRatios) {
  Object obj;
  obj.sensor(1000, 2000);
  set_slot(obj.o, kGetLongParam, &Get_long_param_stub);
  struct Case {
    int32_t p29, p30, mode, need_y, need_x;
  };
  for (const Case& c : {Case{4000, 2000, 2, 0, 0}, Case{3600, 1800, 2, 1, 1}, Case{1800, 10000, 3, 1, 0},
                        Case{10000, 900, 3, 0, 1}, Case{0, 0, 2, 0, 0}}) {
    g_param29 = c.p29;
    g_param30 = c.p30;
    int32_t mode = 0, y = -1, x = -1;
    EXPECT_EQ(Select_scan_programs(obj.o, &mode, &y, &x), 1);
    EXPECT_EQ(mode, c.mode) << c.p29 << " " << c.p30;
    EXPECT_EQ(y, c.need_y);
    EXPECT_EQ(x, c.need_x);
  }
}

// A controller on a simulated PCI card whose scan memory takes the programs.
class ProgramSetTest : public ::testing::Test {
 protected:
  struct Download {
    int32_t address;
    Bytes bytes;
  };
  static inline std::vector<Download>* downloads = nullptr;

  static int32_t Download_stub(Controller_object* o, const uint8_t* bytes, int32_t length, const int32_t*,
                               int32_t address) {
    auto* port = static_cast<Physical_port*>(o->port);
    Write_register_34(port, static_cast<uint32_t>(address), 1);
    Write_register_32_multiple(port, bytes, static_cast<uint32_t>(length));
    downloads->push_back({address, Bytes(bytes, bytes + length)});
    return 1;
  }

  // Writes straight into the second card's memory, as its own port would.
  static inline sim::ScanMemory* second = nullptr;
  static int32_t Download_elsewhere(Controller_object*, const uint8_t* bytes, int32_t length, const int32_t*,
                                    int32_t address) {
    second->write_register(sim::ScanMemory::kRegAddress, static_cast<uint32_t>(address) >> 8, 4);
    second->write_register(sim::ScanMemory::kRegStrobe, 1, 4);
    for (int32_t i = 0; i < length; ++i) second->write_register(sim::ScanMemory::kRegData, bytes[i], 4);
    return 1;
  }

  void SetUp() override {
    second = &memory2_;
    os::use_virtual_clock(true, 0);
    saved_version_ = os::system_version();
    os::set_system_version({os::kPlatformNt, 5, 1});
    system_ = std::make_unique<sim::SimPciSystem>(1);
    system_->card(0).attach(&memory_);
    port_ = Dorvik_Create_physical_port_ex(11, 1);
    ASSERT_NE(port_, nullptr);
    downloads = &log_;
    g_param29 = 100000;
    g_param30 = 100000;
    for (Object* obj : {&a_, &b_}) {
      set_slot(obj->o, kGetLongParam, &Get_long_param_stub);
      set_slot(obj->o, kDownload_scan_program, &Download_stub);
    }
    a_.o->port = port_;
    a_.sensor(100, 120);
    b_.sensor(60, 80);
  }
  void TearDown() override {
    downloads = nullptr;
    Dorvik_Destroy(port_);
    system_.reset();
    os::set_system_version(saved_version_);
    os::use_virtual_clock(false);
  }
  // The bytes of the scan memory behind an address unit.
  Bytes memory_at(const sim::ScanMemory& m, int32_t start, int32_t unit, size_t n) {
    const auto& mem = m.memory();
    return Bytes(mem.begin() + start * unit, mem.begin() + start * unit + static_cast<long>(n));
  }

  sim::ScanMemory memory_, memory2_;
  std::unique_ptr<sim::SimPciSystem> system_;
  Physical_port* port_ = nullptr;
  os::SystemVersion saved_version_;
  std::vector<Download> log_;
  Object a_, b_;
};

TEST_F(ProgramSetTest, SmallRatiosBuildOnlyTheCentreAndBinnedPrograms) {
  Scan_program_set set;
  std::array<double, 32> times{};
  times[0] = 1.0;
  times[5] = 10.0;
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, times.data(), 512, 1), 1);
  EXPECT_EQ(set.built, 1);
  // Programs 4, 27, 28, 29 and 30, each behind the previous one.
  ASSERT_EQ(log_.size(), 5u);
  const int32_t built[] = {4, 27, 28, 29, 30};
  int32_t next = 0;
  for (size_t i = 0; i < 5; ++i) {
    const int32_t idx = built[i];
    EXPECT_EQ(set.start[idx], next) << idx;
    EXPECT_EQ(log_[i].address, next * 512);
    next += static_cast<int32_t>(log_[i].bytes.size()) / 512 + 1;
    EXPECT_EQ(memory_at(memory_, set.start[idx], 512, log_[i].bytes.size()), log_[i].bytes) << idx;
    EXPECT_EQ(set.entries[idx].valid, 1);
    // Each program's time is what the walker gives for its bytes.
    double first = 0, total = 0;
    ASSERT_EQ(Compute_scan_time(0, 2, times.data(), static_cast<int32_t>(log_[i].bytes.size()),
                                log_[i].bytes.data(), &first, &total),
              1);
    EXPECT_DOUBLE_EQ(set.times[idx], total);
  }
  EXPECT_EQ(memory_.overflows(), 0u);
  // Every other index holds a copy of its centre program.
  for (int32_t i = 0; i < 27; ++i) {
    const int32_t centre = 4;
    EXPECT_EQ(set.start[i], set.start[centre]) << i;
    EXPECT_EQ(set.entries[i].lines, set.entries[centre].lines) << i;
  }
  // The full frame reads the whole sensor.
  EXPECT_EQ(set.entries[30].lines, 100);
  EXPECT_EQ(set.entries[30].pixels, 120);
  // The binned programs halve their axis.
  EXPECT_EQ(set.entries[29].pixels * 2, set.entries[4].pixels);
}

TEST_F(ProgramSetTest, VariantsAndSkipModesInModeThree) {
  g_param29 = 60;  // 0.9 x 120 / 60 >= 1: mode 3 with y variants
  g_param30 = 150;  // 0.9 x 100 / 150 = 0.6: x variants too
  Scan_program_set set;
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 64, 0), 1);
  EXPECT_EQ(log_.size(), 27u + 4u);
  // No two programs share an address unit, and they lie in order.
  for (size_t i = 1; i < log_.size(); ++i)
    EXPECT_GT(log_[i].address, log_[i - 1].address + static_cast<int32_t>(log_[i - 1].bytes.size()) - 1);
  for (int32_t i = 0; i < kScanProgramCount; ++i) EXPECT_EQ(set.entries[i].valid, 1) << i;
  EXPECT_EQ(memory_.overflows(), 0u);
}

// A set that does not fit the scan memory is not built, and nothing is
// written beyond the memory (the simulated memory counts refused bytes).
TEST_F(ProgramSetTest, ASetBeyondTheScanMemoryFails) {
  g_param29 = 60;
  g_param30 = 150;
  Scan_program_set set;
  EXPECT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 4096, 0), 0);
  EXPECT_EQ(set.built, 0);
  EXPECT_EQ(memory_.overflows(), 0u) << "nothing wrapped or ran past the end";
  ASSERT_FALSE(log_.empty());
  for (const Download& d : log_) EXPECT_LE(d.address + static_cast<int32_t>(d.bytes.size()), kScanMemoryBytes);
  EXPECT_EQ(log_.back().address, 7 * 4096) << "the eighth program was the last that fitted";
}

TEST_F(ProgramSetTest, TheReadoutFieldsAreRestored) {
  Scan_readout_block* rb = a_.rb();
  rb->loop_depth = 1;
  rb->dual_readout = 0;
  rb->minimum_length = 512;
  rb->skip_mode = 5;
  rb->x_placement = 3;
  rb->chip_class = 2;
  rb->option4 = 1;
  a_.set_regions({{1, 5, 1, 5, 1, 1}});
  Set_scan_program_kind(a_.o, 2);
  const Scan_readout_block before = *rb;
  void* regions = a_.o->regions_by_x;
  Scan_program_set set;
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 512, 0), 1);
  Scan_readout_block after = *rb;
  after.first_vseol_time = before.first_vseol_time;
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
  EXPECT_EQ(Scan_program_kind(a_.o), 2);
  EXPECT_EQ(a_.o->regions_by_x, regions);
}

// Each controller keeps its own set: building one never touches the other's.
TEST_F(ProgramSetTest, TwoControllersKeepTheirOwnPrograms) {
  Scan_program_set set_a, set_b;
  ASSERT_EQ(Build_scan_program_set(a_.o, &set_a, nullptr, 512, 1), 1);
  const Scan_program_set copy_a = set_a;
  const std::vector<uint8_t> memory_a = memory_.memory();
  // The second controller sits behind its own card.
  set_slot(b_.o, kDownload_scan_program, &Download_elsewhere);
  ASSERT_EQ(Build_scan_program_set(b_.o, &set_b, nullptr, 512, 1), 1);
  EXPECT_EQ(std::memcmp(&set_a, &copy_a, sizeof set_a), 0);
  EXPECT_EQ(memory_.memory(), memory_a);
  EXPECT_EQ(set_a.entries[30].lines, 100);
  EXPECT_EQ(set_b.entries[30].lines, 60);
  EXPECT_EQ(set_b.entries[30].pixels, 80);
  EXPECT_GT(memory2_.bytes_written(), 0u);
}

TEST_F(ProgramSetTest, WithoutADownloadSlotNothingIsBuilt) {
  a_.o->slot[kDownload_scan_program] = nullptr;
  Scan_program_set set;
  EXPECT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 512, 1), 0);
  EXPECT_EQ(memory_.bytes_written(), 0u);
  int32_t starts[kScanProgramCount];
  Scan_program_entry entries[kScanProgramCount];
  EXPECT_EQ(Build_scan_programs(a_.o, starts, entries, nullptr, nullptr, 0, 1), 0) << "no address unit";
}

std::vector<std::pair<int32_t, int>>* g_split_writes = nullptr;
void Record_split_mode(Controller_object* o, uint8_t mode) { g_split_writes->push_back({o->controller_type, mode}); }

// Small sensors take the split mode 2 and the halved custom class without
// the split flag; the mode goes to the head except on controller type 5.
TEST_F(ProgramSetTest, SplitModeOfSmallSensors) {
  std::vector<std::pair<int32_t, int>> writes;
  g_split_writes = &writes;
  Set_scan_split_mode_writer(&Record_split_mode);
  a_.rb()->chip_class = 2;
  a_.o->controller_type = 10;
  Scan_program_set set;
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 512, 0), 1);
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 512, 1), 1);
  a_.o->controller_type = 5;
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 512, 0), 1);
  a_.o->controller_type = 18;
  a_.sensor(1700, 100);
  ASSERT_EQ(Build_scan_program_set(a_.o, &set, nullptr, 512, 0), 1);
  Set_scan_split_mode_writer(nullptr);
  EXPECT_EQ(writes, (std::vector<std::pair<int32_t, int>>{{10, 2}, {10, 0}, {18, 0}}));
  EXPECT_EQ(a_.rb()->chip_class, 2) << "restored";
}

TEST(CopyEntries, CopiesEntryStartAndTime) {
  int32_t starts[kScanProgramCount] = {};
  Scan_program_entry entries[kScanProgramCount] = {};
  double times[kScanProgramCount] = {};
  starts[4] = 17;
  entries[4] = {1, 1, 30, 40};
  times[4] = 2.5;
  const int32_t to[] = {3, 5, 99};
  EXPECT_EQ(Copy_scan_program_entries(4, 3, to, starts, entries, times), 3);
  EXPECT_EQ(starts[3], 17);
  EXPECT_EQ(entries[5].pixels, 40);
  EXPECT_EQ(times[5], 2.5);
  EXPECT_EQ(Copy_scan_program_entries(4, 2, to, starts, entries, nullptr), 2);
}

}  // namespace
