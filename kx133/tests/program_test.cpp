// Programming and acquisition slots of the KX133 family over the simulated
// controller: the preset selection's bounds, scan-program downloads and
// their failures, the odd-image flag of the data collection, a dead head,
// the preset-only programming and the start and stop sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/generic.h"
#include "core/manager.h"
#include "core/memory.h"
#include "datacollect/kelda.h"
#include "kx133/kx133_program.h"
#include "kx133_fixture.h"
#include "scan/readout_block.h"
#include "scan_exec.h"

namespace {

class KX133ProgramTest : public KX133SimTest {
 protected:
  // A checked type-10 object on the card with sensor 50 at speed 11.
  void Ready() {
    ASSERT_EQ(Bind_chip_database(), 1);
    Open_object();
    ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, 50), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, 11), 1);
    log().clear();
  }
  uint32_t Dc_param(uint32_t id) {
    uint32_t v = 0;
    EXPECT_EQ(Kelda_GetLongParam(static_cast<Datacollect_object*>(o->datacollect), id, &v), 1u);
    return v;
  }
};

TEST_F(KX133ProgramTest, PresetIndexOutsideTheSetIsRefusedWithoutIo) {
  Ready();
  o->param24_30[0] = 1;
  KX133_private(o)->program.presets.built = 1;
  for (int32_t index : {-1, 31, 32, 1000, INT_MIN, INT_MAX}) {
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, index), 0) << index;
    EXPECT_EQ(o->status, kObjStatusInvalidValue) << index;
  }
  EXPECT_TRUE(Register_lines().empty()) << "nothing written for a refused index";
}

TEST_F(KX133ProgramTest, PresetSelectionNeedsABuiltSetAndAnOutputCount) {
  Ready();
  KX133_program_fields& g = KX133_private(o)->program;
  g.presets.start[4] = 3;
  g.presets.entries[4] = {1, 0, 40, 60};
  o->param24_30[0] = 0;
  g.presets.built = 1;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, 4), 0) << "no output count";
  o->param24_30[0] = 1;
  g.presets.built = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, 4), 0) << "no set built";
  EXPECT_TRUE(Register_lines().empty());
  g.presets.built = 1;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_readout_preset, 4), 1);
  EXPECT_EQ(g.program_start_address, 3 * 512);
  EXPECT_EQ(g.preset_address, 3 * 512);
  EXPECT_EQ(Register_lines(), (Lines{W(34, 6), W(36, 1)}));
  EXPECT_EQ(o->image_height, 40);
  EXPECT_EQ(o->image_width, 60);
  EXPECT_EQ(Get_readout_preset_KX133(o), 4);
  // An empty region selects the program but answers 0.
  g.presets.entries[5] = {1, 0, 0, 60};
  EXPECT_EQ(call_slot<int32_t>(o, kSet_readout_preset, 5), 0);
}

// Slot 319 writes or reads back inside the scan memory; what would not fit
// is refused before any I/O and reported through the status word.
TEST_F(KX133ProgramTest, DownloadsAndTheirFailures) {
  Ready();
  std::vector<uint8_t> program = {0x00, 0x10, 0x50, 0x70};
  ASSERT_EQ(call_slot<int32_t>(o, kDownload_scan_program, program.data(), 4, static_cast<const int32_t*>(nullptr),
                               0x200),
            1);
  EXPECT_EQ(std::vector<uint8_t>(ctl.scan_memory.begin() + 0x200, ctl.scan_memory.begin() + 0x204), program);
  EXPECT_EQ(KX133_private(o)->program.program_start_address, 0x200);
  std::vector<uint8_t> back(4, 0xEE);
  const int32_t readback = kKX133ReadbackOption;
  ASSERT_EQ(call_slot<int32_t>(o, kDownload_scan_program, back.data(), 4, &readback, 0x200), 1);
  EXPECT_EQ(back, program);

  struct Bad {
    uint8_t* bytes;
    int32_t length, address;
  } cases[] = {{program.data(), 4, 0x7FFE}, {program.data(), -1, 0}, {program.data(), 4, -256},
               {nullptr, 4, 0},            {program.data(), 0x8001, 0}, {program.data(), 4, INT_MAX}};
  for (const Bad& c : cases) {
    log().clear();
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kDownload_scan_program, c.bytes, c.length, static_cast<const int32_t*>(nullptr),
                                 c.address),
              0)
        << c.length << " at " << c.address;
    EXPECT_EQ(o->status, kObjStatusFailure);
    EXPECT_TRUE(Register_lines().empty());
  }
}

TEST_F(KX133ProgramTest, OddImageTellsTheDataCollectionOfTwoInfoBytes) {
  Ready();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(Dc_param(kDcFrameInfoBytes), 0u) << "256 x 1024";
  ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_x, 1), 1);
  int32_t rect[4] = {1, 1, 3, 5};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, 0), 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_y, 1);
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(Dc_param(kDcFrameInfoBytes), 2u) << "3 x 5";
  EXPECT_EQ(KX133_private(o)->program.odd_image, 1);
  EXPECT_EQ(o->image_height * o->image_width, 15);
}

TEST_F(KX133ProgramTest, ADeadHeadIsNotProgrammed) {
  Ready();
  ctl.head_alive = false;
  o->status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 0);
  for (const std::string& line : Register_lines()) EXPECT_TRUE(line.rfind("W 0x40", 0) == 0 || line[0] == 'R') << line;
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
}

TEST_F(KX133ProgramTest, PresetOnlyProgrammingReselectsTheCurrentPreset) {
  Ready();
  KX133_program_fields& g = KX133_private(o)->program;
  o->readout_scheme = 3;
  g.preset_build_word = 1;
  o->param24_30[0] = 1;
  g.presets.built = 1;
  g.presets.start[2] = 1;
  g.presets.entries[2] = {1, 0, 10, 20};
  g.current_preset = 2;
  o->status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0) << "the status word is left as it was";
  const Lines lines = Register_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{W(34, 2), W(36, 1)}));
  EXPECT_EQ(o->image_height, 10);
}

TEST_F(KX133ProgramTest, StartAndStopSequences) {
  Ready();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  KX133_private(o)->program.program_start_address = 0x400;
  log().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kStart_controller), 1);
  Lines start = Register_lines();
  ASSERT_GE(start.size(), 2u);
  EXPECT_EQ(Lines(start.begin(), start.begin() + 2), (Lines{W(34, 4), W(36, 1)}));
  EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusRunning), 0);
  log().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kStop_controller), 1);
  Lines stop = Register_lines();
  std::vector<std::string> words64;
  for (const std::string& l : stop)
    if (l.rfind("W 0x40=", 0) == 0) words64.push_back(l);
  EXPECT_EQ(words64, (std::vector<std::string>{W(64, 0x86), W(64, 0x85)})) << "A = 1, B = 1, then A = 0, B = 0";
}

// A readout that does not fit below the clean program after the three
// attempts (one loop level, two, pixel runs in hardware loops) fails with
// status 32, downloads nothing and leaves the saved words as they were.
TEST_F(KX133ProgramTest, ReadoutTooLongForTheScanMemoryFails) {
  Ready();
  // 80 bands of one line, each with 256 one-pixel spans.
  std::vector<Access_rect_node*> nodes;
  for (int32_t band = 0; band < 80; ++band)
    for (int32_t span = 0; span < 256; ++span) {
      auto* n = static_cast<Access_rect_node*>(Alloc_memory(sizeof(Access_rect_node)));
      ASSERT_NE(n, nullptr);
      std::memset(n, 0, sizeof *n);
      n->y_start = n->y_end = 3 * band + 1;
      n->x_start = n->x_end = 4 * span + 1;
      n->group_x = n->group_y = 1;
      if (!nodes.empty()) nodes.back()->y_next = n;
      nodes.push_back(n);
    }
  o->regions_by_y = nodes.front();
  o->use_accesspattern_x = o->use_accesspattern_y = 1;
  o->sensorMode = 1;
  KX133_private(o)->program.clean_strips = 7;
  log().clear();
  o->status = 0;
  EXPECT_EQ(Setup_readout_program_KX133(o, 0, 1), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  for (const std::string& l : Register_lines()) EXPECT_NE(l.rfind("W 0x20=", 0), 0u) << "nothing downloaded";
  EXPECT_EQ(o->sensorMode, 1);
  EXPECT_EQ(KX133_private(o)->program.clean_strips, 7);
  EXPECT_EQ(o->regions_by_x, nullptr) << "the object's own list is back";
  o->regions_by_y = nullptr;
  for (Access_rect_node* n : nodes) Free_memory(n);
}

// Lines repeated in software do not fit (200 lines of 1024 pixel
// operations); the second attempt loops them in hardware.
TEST_F(KX133ProgramTest, ReadoutFitsOnALaterAttempt) {
  Ready();
  std::vector<Access_rect_node*> nodes;
  for (int32_t band = 0; band < 4; ++band) {
    auto* n = static_cast<Access_rect_node*>(Alloc_memory(sizeof(Access_rect_node)));
    ASSERT_NE(n, nullptr);
    std::memset(n, 0, sizeof *n);
    n->y_start = 60 * band + 1;
    n->y_end = 60 * band + 50;
    n->x_start = 1;
    n->x_end = 1024;
    n->group_x = n->group_y = 1;
    if (!nodes.empty()) nodes.back()->y_next = n;
    nodes.push_back(n);
  }
  o->regions_by_y = nodes.front();
  o->use_accesspattern_x = o->use_accesspattern_y = 1;
  o->status = 0;
  EXPECT_EQ(Setup_readout_program_KX133(o, 0, 1), 1);
  EXPECT_EQ(o->image_height, 200);
  EXPECT_EQ(o->image_width, 1024);
  EXPECT_EQ(Readout_block(o)->loop_depth, 2);
  // The downloaded program reads the four bands.
  const sim::Kx133ScanFrame f = sim::Execute_kx133_scan(ctl.scan_memory, 0);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.line_lengths, std::vector<uint32_t>(200, 1024));
  ASSERT_EQ(f.pixels.size(), 200u * 1024u);
  EXPECT_EQ(f.pixels[50 * 1024], sim::Kx133_pixel_value(o->row_predummy + 61, o->col_predummy + 1));
  o->regions_by_y = nullptr;
  for (Access_rect_node* n : nodes) Free_memory(n);
}

// The pre-amplifier is programmed only with an analog-board word: its word
// on the 3-wire bus, the offset, and with word 1 the analog board's
// registers over I2C.
TEST_F(KX133ProgramTest, PreampOnlyWithAnAnalogBoardWord) {
  Ready();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_TRUE(ctl.three_wire_words.empty());
  const size_t transfers = ctl.transfers.size();
  KX133_private(o)->params.analog_board_word = 1;
  KX133_private(o)->params.gain_path = 3;
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  ASSERT_FALSE(ctl.three_wire_words.empty());
  EXPECT_NE(ctl.three_wire_words[0].value & 0x80u, 0u) << "gain path 3";
  EXPECT_GT(ctl.transfers.size(), transfers) << "the analog board's registers";
}

// Sensor 59 takes the fixed clean program, padded to 512 bytes with 0x70,
// and a band readout with hardware line loops (kind 4).
TEST_F(KX133ProgramTest, SensorFiftyNineFixedCleanProgram) {
  Ready();
  if (call_slot<int32_t>(o, kSet_sensor_type, 59) != 1) GTEST_SKIP() << "sensor 59 is not in the chip database";
  log().clear();
  ASSERT_EQ(Setup_readout_program_KX133(o, 0, 1), 1);
  const std::vector<uint8_t> fixed = {0x14, 0x16, 0x9C, 0x02, 0x14, 0x16, 0xAE, 0x9A, 0x14, 0x16, 0xAE, 0x9A};
  EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), ctl.scan_memory.begin() + kKX133CleanProgramAddress));
  EXPECT_TRUE(std::all_of(ctl.scan_memory.begin() + kKX133CleanProgramAddress + 12, ctl.scan_memory.end(),
                          [](uint8_t b) { return b == kKX133FillOp; }));
  EXPECT_EQ(Scan_program_kind(o), 4);
  const sim::Kx133ScanFrame f = sim::Execute_kx133_scan(ctl.scan_memory, 0);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.pixels.size(), static_cast<size_t>(o->sensor_rows) * static_cast<size_t>(o->sensor_columns));
}

// The head with only the slow converters and no mailbox: programmed at its
// slow speed, and the downloaded readout program reads the whole sensor.
class KX133ProgramSlowHead : public KX133SimTest {
 protected:
  KX133ProgramSlowHead() : KX133SimTest(sim::kx133_heads::slow_only()) {}
};

TEST_F(KX133ProgramSlowHead, ProgrammedAtTheSlowSpeed) {
  ASSERT_EQ(Bind_chip_database(), 1);
  Open_object();
  ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, 50), 1);
  ASSERT_EQ(o->controller_speed, 8);
  o->status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(o->status, static_cast<int32_t>(kObjStatusProgrammed));
  EXPECT_EQ(KX133_private(o)->converter_kind, kConverterKindFast) << "8 is this head's fast code";
  const sim::Kx133ScanFrame f = sim::Execute_kx133_scan(ctl.scan_memory, 0);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.line_lengths, std::vector<uint32_t>(static_cast<size_t>(o->sensor_rows),
                                                  static_cast<uint32_t>(o->sensor_columns)));
}

}  // namespace
