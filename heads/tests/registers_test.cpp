// The register layer over the simulated head: the named writers and readers,
// the write filter and the software record, the log lines, failed reads and
// the trigger control word.
#include <functional>

#include "head_fixture.h"

namespace {

class HeadRegistersTest : public HeadTest {};

// Holds a callable rather than a plain function pointer, so that the row with the data block can
// capture it.
struct Writer_case {
  const char* what;
  std::function<int32_t(Physical_port*)> write;
  Lines lines;
};

TEST_F(HeadRegistersTest, NamedWritersWriteTheirRegisters) {
  const uint16_t block[] = {0x11, 0x22};
  // Wide values are split or cut to 16 bits: frame count 0x123456 goes out as 0x3456 and 0x12, and
  // the intrapixel address 0x12080 as 0x2080. Where a row has several lines, their order is
  // checked too.
  const Writer_case cases[] = {
      {"run start", [](Physical_port* p) { return Write_run_control(1, 0, p); }, {W(8, 1)}},
      {"run stop configured", [](Physical_port* p) { return Write_run_control(5, 1, p); }, {W(8, 0x22)}},
      {"run idle", [](Physical_port* p) { return Write_run_control(0, 0, p); }, {W(8, 0)}},
      {"reset", [](Physical_port* p) { return Write_reset_register(1, 1, p); }, {W(6, 5)}},
      {"cleans", [](Physical_port* p) { return Write_cleans_count(7, p); }, {W(56, 7)}},
      {"frame count", [](Physical_port* p) { return Write_frame_count(0x123456, p); }, {W(60, 0x3456), W(62, 0x12)}},
      {"intrapixel address", [](Physical_port* p) { return Write_intrapixel_address(0x12080, p); }, {W(42, 0x2080)}},
      {"intrapixel data", [&](Physical_port* p) { return Write_intrapixel_data(block, 2, p); }, {W(40, 0x11), W(40, 0x22)}},
      {"logic out 12 inverted", [](Physical_port* p) { return Write_logic_out_register(12, 1, p); }, {W(46, 0x10)}},
      {"logic out 1", [](Physical_port* p) { return Write_logic_out_register(1, 0, p); }, {W(46, 4)}},
      {"logic out 13", [](Physical_port* p) { return Write_logic_out_register(13, 0, p); }, {W(46, 6)}},
      {"guard", [](Physical_port* p) { return Write_update_guard_register(0, 1, p); }, {W(48, 1)}},
      {"shutter comp", [](Physical_port* p) { return Write_shutter_comp_time(2, 5, 3, p); }, {W(54, 0x8105)}},
      {"shutter comp kind 2", [](Physical_port* p) { return Write_shutter_comp_time(0, 8, 2, p); }, {W(54, 0x4008)}},
      {"fan", [](Physical_port* p) { return Write_fan_control(2, p); }, {W(70, 0x4000)}},
      {"fan off", [](Physical_port* p) { return Write_fan_control(1, p); }, {W(70, 0)}},
      {"set point", [](Physical_port* p) { return Write_temperature_setpoint(3040, p); }, {W(72, 3040)}},
      {"vertical page", [](Physical_port* p) { return Write_vertical_scan_address(0x0D00, p); }, {W(34, 0x0D00)}},
      {"register 112", [](Physical_port* p) { return Write_register_112(9, p); }, {W(112, 9)}},
      {"csc channel", [](Physical_port* p) { return Write_csc_channel_register(0x1010, p); }, {W(1538, 0x1010)}},
      {"adc 20 MHz both flags", [](Physical_port* p) { return Write_adc_rate_divider(21, 1, 1, p); }, {W(80, 0x1948)}},
      {"adc 125 kHz", [](Physical_port* p) { return Write_adc_rate_divider(32, 0, 0, p); }, {W(80, 192)}},
      {"exposure 3 s", [](Physical_port* p) { return Write_exposure_time(3.0, nullptr, p); },
       {W(52, 128), W(50, 750), W(52, 2)}},
  };
  Open();
  for (const Writer_case& c : cases) {
    // Cleared for each row, so the comparison also catches a writer that touches a register it
    // should not.
    log().clear();
    EXPECT_EQ(c.write(Port()), 1) << c.what;
    EXPECT_EQ(Writes(), c.lines) << c.what;
  }
  log().clear();
  EXPECT_EQ(Write_adc_rate_divider(28, 0, 0, Port()), 0) << "3.33 MHz has no divider";
  EXPECT_EQ(Write_adc_rate_divider(99, 0, 0, Port()), 0);
  // An unknown speed or one without a divider is refused before anything is sent.
  EXPECT_TRUE(Writes().empty());
}

TEST_F(HeadRegistersTest, ReadersMaskAndAFailedReadIsNoValue) {
  Open();
  // The upper four bits are set on purpose, to show that they do not reach the reader.
  head->registers().poke(72, 0xF123);
  EXPECT_EQ(Read_temperature_setpoint_register(Port()), 0x123);
  EXPECT_EQ(Read_camera_register(72, 0, Port()), 0x123);  // the head answers 12 bits
  EXPECT_EQ(Read_configured_flag(Port()), 0);
  Write_run_control(0, 1, Port());
  EXPECT_EQ(Read_configured_flag(Port()), 0x20);
  head->faults().fail(8);
  // The -1 has to come back unmasked: -1 & 0x20 is 0x20, which would look like the configured bit.
  EXPECT_EQ(Read_camera_register(8, 0x20, Port()), -1);
  // The fault is armed again because the read above used it up.
  head->faults().fail(8);
  EXPECT_EQ(Read_configured_flag(Port()), 0) << "a failed read is not configured";
}

TEST_F(HeadRegistersTest, WithoutAPortWritesAndReadsAnswer0) {
  EXPECT_EQ(Write_camera_register(8, 1, nullptr), 0);
  EXPECT_EQ(Output_camera_register_block(32, nullptr, 0, nullptr), 0);
  EXPECT_EQ(Read_camera_register(0, 0xFFFF, nullptr), 0);
  Register_diag().hw_config_flags = kHwConfigProtect;
  Write_host_file("regs.txt", "3A, 1\n");
  // Created but not opened, so the object has no port while the file is loaded.
  Create(27);
  Load_register_config_file(o, "regs.txt");  // protects register 0x3A
  EXPECT_EQ(Write_trigger_control(1, nullptr), 0) << "a filtered write without a port still fails";
}

TEST_F(HeadRegistersTest, ProtectedRegistersAreNeitherWrittenNorRecordedNorLogged) {
  Open();
  // Addresses and values are hexadecimal with or without 0x, so 0028 means 0x28, and the comment
  // line is skipped.
  Write_host_file("cfg.txt", "; registers of the configuration file\n3A, 0028\n0030, 0x0005\n");
  // Register 48 (0x30) is logged only with its forced bit.
  Register_diag().register_log_control = kLogSingleWrite | kLogBlockWrite | kLogSingleRead | 0x800;
  ASSERT_EQ(Load_register_config_file(o, "cfg.txt"), 0);
  // Loading sends each value in file order, also to register 0x30, and remembers the address for
  // the later filter.
  EXPECT_EQ(Writes(), (Lines{W(0x3A, 0x28), W(0x30, 5)}));
  ASSERT_EQ(Configured_registers().size(), 2u);
  EXPECT_EQ(Configured_registers()[0].address, 0x3Au);
  EXPECT_EQ(Configured_registers()[1].address, 0x30u);
  // The length of this text marks where the new log lines start.
  const std::string before = Host_file("@@LogRegs.txt");
  Clear_software_register_record();
  log().clear();
  // Protection off: the configured registers are written as any other.
  EXPECT_EQ(Write_trigger_control(0x10, Port()), 1);
  EXPECT_EQ(Writes(), (Lines{W(58, 0x10)}));
  Register_diag().hw_config_flags = kHwConfigProtect;
  log().clear();
  // A filtered write answers 1 as if it had been sent, so callers cannot tell it from a real one.
  EXPECT_EQ(Write_trigger_control(0x30, Port()), 1);
  EXPECT_EQ(Write_update_guard_register(1, 1, Port()), 1);  // the guard is never filtered
  EXPECT_EQ(Writes(), (Lines{W(48, 0)}));
  // One entry, still with 0x10: the filtered 0x30 did not update it, and the guard write was not
  // recorded.
  ASSERT_EQ(Software_register_record().size(), 1u);
  EXPECT_EQ(Software_register_record()[0].value, 0x10u);
  const std::string after = Host_file("@@LogRegs.txt");
  // Only the unprotected trigger write (58 = 0x3A) and the guard (48 = 0x30) are logged.
  EXPECT_EQ(after.substr(before.size()), "   0x003A:  0x00000010 : WS: OK\n   0x0030:  0x00000000 : WS: OK\n");
}

TEST_F(HeadRegistersTest, TheSoftwareRecordKeepsAHundredRegisters) {
  Open();
  // 101 different registers, 0x200 to 0x2C8. The last one finds the record full and is not kept.
  for (uint32_t r = 0; r < 101; ++r) Write_camera_register(0x200 + 2 * r, r, Port());
  // A register already in the record is updated in place even when the record is full; its count
  // rises to 2 and no entry is added.
  Write_camera_register(0x200, 77, Port());
  const auto& record = Software_register_record();
  ASSERT_EQ(record.size(), 100u);
  EXPECT_EQ(record[0].address, 0x200u);
  EXPECT_EQ(record[0].value, 77u);
  EXPECT_EQ(record[0].count, 2u);
  EXPECT_EQ(record[99].address, 0x200u + 2 * 99);
}

TEST_F(HeadRegistersTest, LogLinesNameEachAccessAndItsResult) {
  Open();
  // Register 32 (vertical scan data) is logged only with its forced bit.
  Register_diag().register_log_control = kLogSingleWrite | kLogBlockWrite | kLogSingleRead | 0x200;
  // A block is logged as one line with its first word, here 0xABCD, however many words it has.
  const uint16_t words[] = {0xABCD, 1};
  Write_camera_register(8, 1, Port());
  Write_vertical_scan_data(words, 2, Port());
  Read_fpga_id(Port());
  // The failed write must still leave its line, with FAIL as the result.
  head->faults().fail(56);
  Write_cleans_count(3, Port());
  EXPECT_EQ(Log_body("@@LogRegs.txt"),
            "   0x0008:  0x00000001 : WS: OK\n"
            "   0x0020:  0x0000ABCD : WM: OK\n"
            "   0x0002:  0x00000123 : RS: 0x0123\n"
            "   0x0038:  0x00000003 : WS: FAIL\n");
  // One target register: its own file, nothing else logged.
  Reset_register_log();
  // Narrows the log to register 8, so the write to register 10 that follows leaves no line.
  Register_diag().target_register = 8;
  Write_camera_register(8, 2, Port());
  Write_camera_register(10, 2, Port());
  EXPECT_EQ(Log_body("@@LogReg0x0008.txt"), "   0x0008:  0x00000002 : WS: OK\n");
  // Classes that are off write nothing.
  Register_diag().register_log_control = kLogSingleRead;
  Write_camera_register(8, 3, Port());
  // The file is unchanged, because naming a target register does not override the classes that are
  // switched off.
  EXPECT_EQ(Log_body("@@LogReg0x0008.txt"), "   0x0008:  0x00000002 : WS: OK\n");
}

struct Trigger_case {
  int32_t trigger, switch1, switch2, timing_mode, param106, family_option, sensor_mode;
  // The whole word is compared. Trigger 21 in timing mode 1 gives 0x10 | 0x02 = 0x12, and trigger
  // 27 in mode 3 gives 0x10 | 0x82 = 0x92.
  int32_t word;
};
// Timing mode 1 sets flag A (bit 2), mode 3 both flags (0x82 | 2), mode 2 neither.
const Trigger_case kTriggers[] = {
    {1, 1, 1, 2, 2, 0, 1, 0x0},          // mode 1: no trigger bits, switches ignored
    {28, 0, 0, 2, 2, 0, 1, 0x28},
    {3, 1, 0, 2, 2, 0, 1, 0x1030},
    {22, 0, 1, 2, 2, 0, 1, 0x70},
    {21, 0, 0, 1, 2, 0, 1, 0x12},
    {27, 0, 0, 3, 2, 0, 1, 0x92},
    {20, 0, 0, 2, 3, 0, 3, 0x5},         // 106 = 3 sets 4; kinetics sets 1
    {1, 0, 0, 2, 2, 1, 9, 0x101},        // spectra-kinetics: 1 | 0x100, no 0x2000
    {1, 0, 0, 2, 2, 1, 2, 0x2100},       // frame transfer with the family option
    {28, 0, 0, 2, 2, 1, 1, 0x28},        // trigger 28 keeps 0x2000 clear
};

// Composing needs no port, so Create is enough. Every input is set on each pass, and nothing
// carries over from the row before.
TEST_F(HeadRegistersTest, TheTriggerControlWordComposesItsBits) {
  Create(27);
  for (const Trigger_case& c : kTriggers) {
    o->acqmode_next = c.trigger;
    set_word(o, kWTriggerSwitch1, c.switch1);
    set_word(o, kWTriggerSwitch2, c.switch2);
    // Goes through the setter because one timing mode decides two flags of the word.
    Set_timing_mode_Common(o, c.timing_mode);
    P()->param106 = c.param106;
    P()->family_option = c.family_option;
    o->sensorMode = c.sensor_mode;
    EXPECT_EQ(Compose_trigger_control_word(o), c.word) << "trigger " << c.trigger << " mode " << c.sensor_mode;
  }
}

TEST_F(HeadRegistersTest, PortRegisterSlotsWriteWordsAndBytes) {
  Open();
  EXPECT_EQ(Call<int32_t>(kWrite_port_register, int32_t{78}, int32_t{0x1234}), 1);
  EXPECT_EQ(Call<int32_t>(kWrite_port_byte, int32_t{78}, int32_t{0x1234}), 1);
  EXPECT_EQ(Writes(), (Lines{W(78, 0x1234), W(78, 0x34)}));
  // Restores the full word, since the byte write above sent just 0x34, and the two reads below
  // must tell word from byte.
  head->registers().poke(78, 0x1234);
  EXPECT_EQ(Call<int32_t>(kRead_port_register, int32_t{78}), 0x1234);
  EXPECT_EQ(Call<int32_t>(kRead_port_byte, int32_t{78}), 0x34);
}

}  // namespace
