// The report-file helpers at a fixed time of the virtual clock (Thu Jan  1
// 13:45:31.250 2026): exact text of each report part, hex dumps, the log
// and listing switches, text lines, flag files, data-file seeks and the
// packed time words.
#include <map>

#include "chipdb/wendel.h"
#include "head_diag_fixture.h"

namespace {

constexpr uint32_t kAt = (13 * 3600 + 45 * 60 + 31) * 1000 + 250;

class DiagReportFilesTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    os::advance_clock(kAt);
  }
  // The text that a writer puts into a fresh file.
  template <typename Fn>
  std::string Written(Fn fn) {
    FILE* f = Open_app_file("part.txt", "w");
    EXPECT_NE(f, nullptr);
    fn(f);
    std::fclose(f);
    return Host_file("part.txt");
  }
};

std::string Rule(char c, int n, char comment = 0) {
  return comment != 0 ? std::string(1, comment) + std::string(n - 1, c) : std::string(n, c);
}

TEST_F(DiagReportFilesTest, RulesAndHeadersWithAndWithoutComment) {
  EXPECT_EQ(Written([](FILE* f) { Write_rule_line(f, '-', 5, 0, 2, 1); }), "\n\n-----\n");
  EXPECT_EQ(Written([](FILE* f) { Write_rule_line_only(f, '=', 3, ';', 0); }), ";==");
  EXPECT_EQ(Written([](FILE* f) { Write_report_header(f, "r.txt", 10, ';'); }),
            ";=========\n;FileName: r.txt\n; Created: Thu Jan  1 13:45:31 2026\n;=========\n");
  EXPECT_EQ(Written([](FILE* f) { Write_report_header(f, "r.txt", 10, 0); }),
            "==========\nFile Name: r.txt\n  Created: Thu Jan  1 13:45:31 2026\n==========\n");
  EXPECT_EQ(Written([](FILE* f) { Write_diag_sequence_box(f, "  181 = -1: list\n", 6, 0); }),
            "  Diagnostic Sequence:\n------\n  181 = -1: list\n======\n");
  EXPECT_EQ(Written([](FILE* f) { Write_register_log_line(f, 0x6, 0x1, "By App/DLL"); }),
            "[Thu Jan  1 13:45:31.250 2026] Addr=0x0006: Data=0x0001  : By App/DLL\n");
  EXPECT_EQ(Written([](FILE* f) { Write_register_log_line(f, 0x10, 0xABCD, nullptr); }),
            "[Thu Jan  1 13:45:31.250 2026] Addr=0x0010: Data=0xABCD  \n");
  // No file: nothing, no crash.
  Write_report_header(nullptr, "x", 10, 0);
  Write_hex_dump_lines(nullptr, 0, 0, "x", 1, 60);
}

TEST_F(DiagReportFilesTest, AdcRateSystemAndTransferTimeLines) {
  EXPECT_EQ(Written([](FILE* f) {
              Write_adc_rate_line(f, 4, 2);
              Write_adc_rate_line(f, 4, 0);
              Write_adc_rate_line(f, 999, -1);
            }),
            " ADC Rate:  50 KHz  (#ADC Speed = 2)\n ADC Rate:  50 KHz  \n ADC Rate: ???      \n");
  EXPECT_EQ(Written([](FILE* f) {
              Write_system_line(f, 27);
              Write_system_line(f, 34);
              Write_system_line(f, 29);
            }),
            "   System: UNKNOWN (SysID=0x001B)\n   System: OSKAVEL-LN\n   System: Yarvane3\n");
  const std::string dashes = Rule('-', 8, ';');
  EXPECT_EQ(Written([](FILE* f) { Write_transfer_time_block(f, 2.5, 10, 8, ';', "Read Page"); }),
            "\n\n" + Rule('=', 8, ';') + "\n;  << Read Page >>\n" + dashes + "\n;  Num of Bytes:    10\n" +
                ";    Total Time:     2.500 msec\n;     Time/Byte:     0.250 msec\n" + dashes + "\n\n\n");
  EXPECT_NE(Written([](FILE* f) { Write_transfer_time_block(f, 2.5, 0, 8, ';', "None"); })
                .find(";     Time/Byte:     0.000 msec\n"),
            std::string::npos)
      << "no bytes: no division by zero";
}

TEST_F(DiagReportFilesTest, SystemBlockOfTheBaseAndOfTheIntensifiedHead) {
  const std::string eq = Rule('=', 20), dash = Rule('-', 20);
  Create(27);
  std::strcpy(o->serial_number_text, "SN1234");
  P()->fpga_id = 0x123;
  P()->fpga_revision = 0x100;
  EXPECT_EQ(Written([&](FILE* f) { Write_system_info_block(o, f, 20); }),
            "   System: UNKNOWN (SysID=0x001B)\n       SN: SN1234\n" + dash +
                "\n  FPGA ID: 0x0123\n      Rev: 0x0100\n" + eq + "\n");
  Call<int32_t>(kDestroy);

  static int32_t option_board = 0;
  Head_family(29)->get_board_identities = [](Controller_object*, Head_board_identities* ids) {
    *ids = {0x11, 0x12, 0x21, 0x22, option_board, 0x31, 0x32};
    return int32_t{1};
  };
  Create(29);
  std::strcpy(o->serial_number_text, "Y29");
  const std::string top = "   System: Yarvane3\n       SN: Y29\n" + dash + "\n  FPGA ID: 0x0000\n      Rev: 0x0000\n" +
                          "       TG:    ID: 0x0011     Rev: 0x0012\n      GPM:    ID: 0x0021     Rev: 0x0022\n";
  P()->fpga_id = 0;
  P()->fpga_revision = 0;
  EXPECT_EQ(Written([&](FILE* f) { Write_system_info_block(o, f, 20); }), top + eq + "\n");
  option_board = 1;
  EXPECT_EQ(Written([&](FILE* f) { Write_system_info_block(o, f, 20); }),
            top + "  Optn Bd:    ID: 0x0031     Rev: 0x0032\n" + eq + "\n");
}

TEST_F(DiagReportFilesTest, SensorModeRowsFollowTheModeAndTriggerSubMode) {
  Create(27);
  const Chip_database* db = Get_chip_database();
  ASSERT_NE(db, nullptr);
  constexpr int32_t kChip = 98;
  const Chip_name_record* name = nullptr;
  const Chip_info_record* chip = nullptr;
  ASSERT_NE(db->get_cur_chip_name_info(kChip, &name), 0);
  ASSERT_NE(db->get_cur_chip_info(kChip, &chip), 0);
  o->sensor_type = kChip;
  o->col_predummy = 4, o->sensor_columns = 1340, o->col_postdummy = 8;
  o->row_predummy = 2, o->sensor_rows = 400, o->row_postdummy = 6, o->param59 = 3;
  o->kinetics_window_size = 20;
  const std::string sensor = std::string("   Sensor: ") + name->display_name + " [98:0x0062]\n";
  EXPECT_EQ(Written([&](FILE* f) { Write_sensor_mode_block(o, f, 0, 0, 12); }), sensor + Rule('=', 12) + "\n");
  const std::string settings = sensor + Rule('-', 12) + "\n         : PreDmy  Active PostDmy  XferShifts\n" +
                               Rule('-', 12) + "\nPixels(H):      4    1340       8\n" +
                               "  Rows(V):      2     400       6       3\n";
  struct Case {
    int32_t mode, sub;
    const char* lines;
  };
  const Case cases[] = {
      {1, 0, "SensrMode:  Full Frame\n"},
      {2, 21, "SensrMode:  Frame Transfer\n"},
      {3, 21, "SensrMode:  Kinetics (Single Trig)\nKnWndwSiz:     20\n"},
      {3, 5, "KnWndwSiz:     20\n"},
      {4, 0, "SensrMode:  Interline\n"},
      {8, 30, "SensrMode:  DIF (Dual Trig)\n"},
      {8, 29, "SensrMode:  DIF (Single Trig)\n"},
      {8, 1, "SensrMode:  DIF\n"},
      {9, 22, "SensrMode:  Spectra-Kinetics (Multiple Trig)\nKnWndwSiz:     20\n"},
      {9, 20, "SensrMode:  Spectra-Kinetics\nKnWndwSiz:     20\n"},
      {6, 0, "SensrMode:  UNKNOWN (6)\n"},
  };
  for (const Case& c : cases) {
    o->sensorMode = c.mode;
    o->acqmode_next = c.sub;
    EXPECT_EQ(Written([&](FILE* f) { Write_sensor_mode_block(o, f, 0, 1, 12); }),
              settings + c.lines + Rule('=', 12) + "\n")
        << c.mode << "/" << c.sub;
  }
  o->custom_geometry = 1;
  EXPECT_NE(Written([&](FILE* f) { Write_sensor_mode_block(o, f, 0, 1, 12); })
                .find("      ***** WARNING: CUSTOM DIMENSION IS BEING USED *****\n"),
            std::string::npos);
  // The hardware rows come from the chip database; a frame-transfer chip
  // shows half its rows.
  const bool ft = (chip->readout & 0x02) != 0 && (chip->readout & 0x80) == 0;
  char hw[160];
  std::snprintf(hw, sizeof hw, "HW Pxs(H):  %5d   %5d   %5d\nHW Rws(V):  %5d   %5d   %5d   %5d\n", chip->pre_pixels,
                chip->active_pixels, chip->post_pixels, chip->pre_lines,
                ft ? chip->active_lines / 2 : chip->active_lines, chip->post_lines, chip->ft_dummies);
  EXPECT_EQ(Written([&](FILE* f) { Write_sensor_mode_block(o, f, 1, 0, 12); }),
            sensor + Rule('-', 12) + "\n         : PreDmy  Active PostDmy  XferShifts\n" + Rule('-', 12) + "\n" + hw +
                Rule('=', 12) + "\n");
}

TEST_F(DiagReportFilesTest, ValueListsAndRegisterLogFilesFollowTheirSwitches) {
  Create(27);
  const char* const labels[] = {"HRz", "VRt", "Cln"};
  const double times[] = {1.5, -1.0, 12.25};
  const uint32_t dacs[] = {0x12, 0xABCD, 7};
  const std::string header = Rule('=', 63) + "\nFile Name: @@L.txt\n  Created: Thu Jan  1 13:45:31 2026\n" +
                             Rule('=', 63) + "\n";
  const std::string titled = header + " Times\n" + Rule('=', 63) + "\n\n";
  const std::string close = "\n" + Rule('=', 63) + "\n";
  Write_value_list_file(o, "@@L.txt", labels, 40, times, 3, "Times");
  EXPECT_EQ(Host_file("@@L.txt"), "") << "switch off";
  Diag()->exec_time = 0x4;
  Write_value_list_file(o, "@@L.txt", labels, 40, times, 3, "Times");
  EXPECT_EQ(Host_file("@@L.txt"), titled + "   0: HRz: 1.5\n   1: VRt: n/a\n   2: Cln: 12.25\n" + close);
  Write_value_list_file(o, "@@L.txt", labels, 42, times, 3, nullptr);
  EXPECT_EQ(Host_file("@@L.txt"), header + "\n" + close) << "another item: header only";
  Diag()->register_group = 0x104;
  Write_value_list_file(o, "@@L.txt", labels, 1548, dacs, 3, "DAC");
  Write_value_list_file(o, "@@L.txt", labels, 1548, dacs, 1, "DAC");
  const std::string dac_header = header + " DAC\n" + Rule('=', 63) + "\n\n";
  EXPECT_EQ(Host_file("@@L.txt"), header + "\n" + close + dac_header + "   0: HRz: 0x0012\n   1: VRt: 0xABCD\n   2: Cln: 0x0007\n" + close +
                                      dac_header + "   0: HRz: 0x0012\n" + close)
      << "bit 8 appends";

  struct Case {
    int32_t item, group, listing, kind;
    bool log;
    const char* mode;
  };
  const Case cases[] = {
      {1536, 0x2, 0, 0, true, "w"},     {1536, 0x1, 0, 0, false, ""},   {1548, 0x101, 0, 0, true, "a"},
      {1540, 0x1, 0, 0, true, "w"},     {1546, 0x4, 0, 0, false, ""},   {48, 0, 0x4, 3, true, "w"},
      {48, 0, 0x104, 2, false, ""},     {48, 0, 0x1F, 0, false, ""},    {48, 0, 0x1F, 6, false, ""},
      {12, 0xFF, 0xFF, 1, false, ""},
  };
  for (const Case& c : cases) {
    Diag()->register_group = c.group;
    Diag()->scan_listing = c.listing;
    Set_scan_kind(o, static_cast<uint8_t>(c.kind));
    const char* mode = "";
    EXPECT_EQ(Is_log_file_enabled(o, c.item, &mode), c.log) << c.item;
    EXPECT_STREQ(mode, c.mode) << c.item;
  }
  Diag()->register_group = 0x1;
  Write_register_log_file(o, "Reg_DAC.txt", 1548, 0x10, "By App/DLL");
  Write_register_log_file(o, "Reg_DAC.txt", 1548, 0x20, "By App/DLL");
  EXPECT_EQ(Host_file("Reg_DAC.txt"), "[Thu Jan  1 13:45:31.250 2026] Addr=0x060C: Data=0x0020  : By App/DLL\n")
      << "without bit 8 the file holds the last access";
  const char* mode = "";
  Diag()->exec_time = 0x100;
  EXPECT_FALSE(Is_listing_file_enabled(o, 40, &mode));
  Destroy_diag_block(o);
  EXPECT_FALSE(Is_log_file_enabled(o, 1548, &mode));
  EXPECT_FALSE(Is_listing_file_enabled(o, 1548, &mode));
}

// The dump of bytes 'A', 'B', ... in a layout: its lines after the header.
std::string Dump_text(int32_t layout, int32_t count) {
  std::vector<uint8_t> data(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(i == 2 ? 0x0A : 'A' + i);
  Write_hex_dump("@@D.txt", 0, layout, data.data(), count);
  std::ifstream in(os::host_path("@@D.txt"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(DiagReportFilesTest, HexDumpsInThreeLayouts) {
  const int widths[] = {60, 70, 81};
  const char* const heads[] = {
      " Byte Cnt:  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F \n",
      "  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F : Char Rep.\n",
      " Byte Cnt:  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F : Char Rep.\n",
  };
  const std::string full = " 41 42 0A 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50";
  const std::string chars = "AB.DEFGH IJKLMNOP";
  struct Case {
    int32_t count;
    std::vector<std::string> hex;  // the hex text of each line
    std::vector<std::string> text;
  };
  const Case cases[] = {
      {0, {}, {}},
      {1, {" 41" + std::string(15 * 3 + 1, ' ')}, {"A"}},
      {16, {full}, {chars}},
      {17, {full, " 51" + std::string(46, ' ')}, {chars, "Q"}},
      {20, {full, " 51 52 53 54" + std::string(37, ' ')}, {chars, "QRST"}},
  };
  for (int32_t layout = 0; layout <= 2; ++layout) {
    const int w = widths[layout];
    for (const Case& c : cases) {
      std::string body = "\n\n" + Rule('=', w) + "\n" + heads[layout] + Rule('-', w) + "\n";
      for (size_t i = 0; i < c.hex.size(); ++i) {
        char offset[16];
        std::snprintf(offset, sizeof offset, " %08X:", static_cast<unsigned>(i * 16));
        if (layout == 0) body += offset + c.hex[i] + "\n";
        else if (layout == 1) body += c.hex[i] + " : " + c.text[i] + "\n";
        else body += offset + c.hex[i] + " : " + c.text[i] + "\n";
      }
      char total[48];
      std::snprintf(total, sizeof total, "Ttl Bytes: %d (0x%08X)\n", c.count, static_cast<unsigned>(c.count));
      body += Rule('-', w) + "\n" + total + Rule('=', w) + "\n";
      const std::string header = Rule('=', w) + "\nFile Name: @@D.txt\n  Created: Thu Jan  1 13:45:31 2026\n" +
                                 Rule('=', w) + "\n";
      EXPECT_EQ(Dump_text(layout, c.count), header + body) << layout << "/" << c.count;
    }
  }
  // Appending separates the dumps with a rule; the located dump names its place.
  const uint8_t one = 0x7F;
  Write_located_hex_dump("@@D.txt", 1, 0, 4, 16, &one, 1);
  const std::string text = Host_file("@@D.txt");
  const std::string tail = "\n" + Rule('=', 60) + "\n Location:    4 (0x0004)\n   Offset:   16 (0x0010)\n" +
                           " Buf Size:    1 (0x0001)\n" + Rule('=', 60) + "\n\n\n" + Rule('=', 60) + "\n";
  EXPECT_NE(text.find(tail), std::string::npos);
  EXPECT_NE(text.find(" 00000000: 7F"), std::string::npos);
}

TEST_F(DiagReportFilesTest, TextLinesFlagFilesAndDataFiles) {
  Write_host_file("lines.txt", "  a=1 ; note\n// only a comment\n\tb=2\r\n" + std::string(300, 'x') + "\nc=3 // tail");
  FILE* f = Open_app_file("lines.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[kTextLineBytes];
  std::vector<std::string> got;
  while (Read_text_line(line, f) != nullptr) got.emplace_back(line);
  std::fclose(f);
  EXPECT_EQ(got, (std::vector<std::string>{"a=1 ", "b=2", std::string(254, 'x'), "c=3 "}));

  uint8_t flag = 7;
  EXPECT_FALSE(Read_flag_file("missing.txt", &flag));
  EXPECT_EQ(flag, 7);
  Write_host_file("flag.txt", "1\n0 ; off\n");
  EXPECT_TRUE(Read_flag_file("flag.txt", &flag));
  EXPECT_EQ(flag, 0);
  Write_host_file("flag.txt", "3\nnone\n");
  EXPECT_TRUE(Read_flag_file("flag.txt", &flag));
  EXPECT_EQ(flag, 1) << "the last line that holds a number";

  std::string bytes(100, '\0');
  for (int i = 0; i < 100; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
  Write_host_file("data.bin", bytes);
  FILE* h = nullptr;
  EXPECT_FALSE(Open_dat_file("missing.bin", &h));
  ASSERT_TRUE(Open_dat_file("data.bin", &h));
  uint8_t b = 0;
  EXPECT_TRUE(Seek_dat_file(h, 4, 10, kSeekFromStart));
  EXPECT_TRUE(Read_dat_file(h, &b, 1, 1));
  EXPECT_EQ(b, 40);
  EXPECT_TRUE(Seek_dat_file(h, 2, 5, kSeekFromCurrent));
  Read_dat_file(h, &b, 1, 1);
  EXPECT_EQ(b, 51);
  EXPECT_FALSE(Seek_dat_file(h, 1, 1, 5)) << "no such mode";
  EXPECT_FALSE(Seek_dat_file(h, 1, -1000, kSeekFromStart));
  uint8_t rest[200];
  EXPECT_TRUE(Read_dat_file(h, rest, 1, sizeof rest)) << "a short read is no failure";
  std::fclose(h);
}

TEST_F(DiagReportFilesTest, FileNamesAreJoinedWholeOrNotAtAll) {
  const std::string name(200, 'n');
  FILE* f = Open_app_file(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(os::host_file_exists(name));
  const std::string too_long(300, 'm');
  EXPECT_EQ(Open_app_file(too_long.c_str(), "w"), nullptr);
  EXPECT_FALSE(os::host_file_exists(too_long.substr(0, 255)));
  EXPECT_EQ(Open_app_file("", "w"), nullptr);
  EXPECT_EQ(Open_app_file(nullptr, "r"), nullptr);
}

TEST_F(DiagReportFilesTest, TimeWordsAndPadding) {
  int32_t h = 0, m = 0, s = 0;
  Unpack_time(Get_packed_time(), &h, &m, &s);
  EXPECT_EQ((std::vector<int32_t>{h, m, s}), (std::vector<int32_t>{13, 45, 30}));
  Unpack_time(Get_packed_time(), nullptr, nullptr, nullptr);
  int32_t y = 0, mo = 0, d = 0;
  Unpack_date((29 << 9) | (3 << 5) | 5, &y, &mo, &d);
  EXPECT_EQ((std::vector<int32_t>{y, mo, d}), (std::vector<int32_t>{2029, 3, 5}));
  EXPECT_EQ(Get_packed_date(), (26 << 9) | (1 << 5) | 1);
  EXPECT_STREQ(Format_time_of_day(), "13:45:31");

  char text[8] = "ab";
  EXPECT_EQ(Pad_with_blanks(text, 5, sizeof text), 3);
  EXPECT_STREQ(text, "ab   ");
  EXPECT_EQ(Pad_with_blanks(text, 20, sizeof text), 2) << "never past the buffer";
  EXPECT_STREQ(text, "ab     ");
  EXPECT_EQ(Pad_with_blanks(text, 3, sizeof text), 0);
}

}  // namespace
