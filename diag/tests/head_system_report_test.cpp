// "@@SystemConf.txt" of heads opened on the simulated head with their
// identity registers set (product id, FPGA id and revision): the system and
// revision form of each family, the boards of an intensified head from its
// extension record, the ADC-rate section of each port layout, the page
// information table, the switch; and "@@StrippedScript.txt".
#include <cstring>

#include "diag/nvram_tools.h"
#include "gulta/gulta.h"
#include "reports_fixture.h"

namespace {

constexpr int W = 60;

// The type-29 extension record as the intensified family lays it down.
struct Boards {
  // The cases fill this struct by position, so moving a member here silently changes what their
  // braced values mean.
  int32_t option_kind;
  uint8_t hv_present;
  int32_t tg_id, tg_revision, hv_id, hv_revision, option_id, option_revision;
};

// Head_family returns a pointer into a table shared by the tests, so a patched row would carry
// over into the next test. The fixture copies the rows of kPatched by value before each test and
// writes them back afterwards. A test that patches another type has to add it there and raise the
// array sizes and loop bounds.
class SystemReportTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    for (size_t i = 0; i < 3; ++i) saved_[i] = *Head_family(kPatched[i]);
  }
  void TearDown() override {
    ReportsTest::TearDown();
    for (size_t i = 0; i < 3; ++i) *Head_family(kPatched[i]) = saved_[i];
  }
  // A head of the type opened with these identity registers.
  void Open_as(int32_t type, uint16_t product, uint16_t fpga_id, uint16_t fpga_revision) {
    // The registers have to be set before the open, which takes the product id from them, as the
    // check on system_id shows. A failing ASSERT leaves only this helper; the calling test runs
    // on.
    head->registers().poke(0, product);
    head->registers().poke(2, fpga_id);
    head->registers().poke(4, fpga_revision);
    Open(type);
    ASSERT_EQ(P()->system_id, product);
    std::strcpy(o->serial_number_text, "A1234");
  }
  // Needs an opened head whose record has at least 296 bytes, as the last field is four bytes at
  // 292. The bytes between the fields keep what they held.
  void Fill_boards(const Boards& b) {
    auto* bytes = static_cast<uint8_t*>(P()->ext_record);
    ASSERT_NE(bytes, nullptr);
    auto put = [&](int offset, int32_t v) { std::memcpy(bytes + offset, &v, 4); };
    put(16, b.option_kind);
    bytes[112] = b.hv_present;
    put(272, b.tg_id), put(276, b.tg_revision), put(280, b.hv_id), put(284, b.hv_revision);
    put(288, b.option_id), put(292, b.option_revision);
  }
  std::string Report(uint8_t system_info) {
    // The old file goes first, so a report left by an earlier call cannot satisfy a comparison
    // when this call writes nothing.
    Remove_host_file("@@SystemConf.txt");
    Diag()->system_info = system_info;
    Write_system_config_report(o);
    return Host_file("@@SystemConf.txt");
  }
  // Header, system, serial number and the camera board.
  std::string Top(const char* system, const char* product_line, const char* revision) {
    return Header("@@SystemConf.txt", W) + "   System: " + system + "\n Serial #: A1234\n" + Rule('=', W) +
           "Camera bd: \n" + Rule('-', W) + product_line + "  FPGA ID: 0x0123: 2060-0291\n FPGA REV: 0x0102: " +
           revision;
  }
  // The rows the cases patch, restored after each.
  static constexpr int32_t kPatched[3] = {28, 29, 32};
  Head_family_row saved_[3];
};

// The low byte of the product id is the chip number that selects the sensor name: 0x34 is 52 and
// 0x87 is 135. Revision 0x0102 appears in two forms, as hex digits "1.02" or as two decimal bytes
// "1.2"; the two UNKNOWN systems use the second.
TEST_F(SystemReportTest, FamilyAndRevisionFormFromTheProductId) {
  struct Case {
    int32_t type;
    uint16_t product;
    const char* system;
    const char* product_line;
    const char* revision;
  };
  const std::string tek = "TEK 1024x1024DF";
  const Case cases[] = {
      {28, 0x1087, "Dasku", " Prdct ID: 0x1087: EEV CCD97B\n", "Rev.  1.02\n"},  // a Dasku sensor: the open needs one
      {31, 0x2053, "Ulmeth", " Prdct ID: 0x2053: UNKNOWN\n", "Rev.  1.02\n"},  // chip 83: no name record
      {31, 0x2034, "Ulmeth", " Prdct ID: 0x2034: TEK 1024x1024DF\n", "Rev.  1.02\n"},
      {30, 0x2834, "Karvok", " Prdct ID: 0x2834: TEK 1024x1024DF\n", "Rev.  1.02\n"},
      {32, 0x3034, "Gulta", " Prdct ID: 0x3034: TEK 1024x1024DF\n", "Rev.  1.02\n"},
      {33, 0x3834, "KarvokIR", " Prdct ID: 0x3834: TEK 1024x1024DF\n", "Rev.  1.02\n"},
      {34, 0x4034, "OSKAVEL-LN", " Prdct ID: 0x4034: TEK 1024x1024DF\n", "Rev.  1.02\n"},
      {36, 0x5034, "OSKAVEL-SI", " Prdct ID: 0x5034: TEK 1024x1024DF\n", "Rev.  1.02\n"},
      {35, 0x4887, "UNKNOWN", " Prdct ID: 0x4887: EEV CCD97B\n", "Rev. 1.2\n"},
      {27, 0x0034, "UNKNOWN", " Prdct ID: 0x0034: TEK 1024x1024DF\n", "Rev. 1.2\n"},
  };
  for (const Case& c : cases) {
    // The trace prints the id in decimal, so a failure of 0x1087 is reported as 4231.
    SCOPED_TRACE(c.product);
    Open_as(c.type, c.product, 0x0123, 0x0102);
    EXPECT_EQ(Report(1), Top(c.system, c.product_line, c.revision) + Rule('=', W));
    // Each turn destroys its head before the next open and clears the pointer, so that no later
    // step works on a destroyed object.
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

TEST_F(SystemReportTest, TheBoardsOfTheIntensifiedHead) {
  Open_as(29, 0x1834, 0x0123, 0x0102);
  const std::string top = Top("Yarvane3", " Prdct ID: 0x1834: TEK 1024x1024DF\n", "Rev. 1.2\n") + Rule('=', W) +
                          "    TG bd: \n" + Rule('-', W) + "  FPGA ID: 0x0456: 2060-1110\n FPGA REV: 0x0203: Rev. 2.3\n" +
                          Rule('=', W);
  // The option kind is 2 here, yet no option line is expected: without the HV board the report
  // ends after "NOT INSTALLED".
  Fill_boards({2, 0, 0x0456, 0x0203, 0x0123, 0x0105, 0x0789, 0x0A0B});
  EXPECT_EQ(Report(1), top + "    HV bd: NOT INSTALLED \n" + Rule('=', W));
  // The HV and option boards print the hex digits of their id as the part number, unlike the
  // camera and TG boards. 0x0123 gives 2060-0123 here, while the TG id 0x0456 gives its decimal
  // value, 2060-1110.
  const std::string hv = top + "    HV bd: \n" + Rule('-', W) +
                         "  FPGA ID: 0x0123: 2060-0123\n FPGA REV: 0x0105: Rev. 1.5\n" + Rule('=', W) + "Option bd: ";
  const std::string option = Rule('-', W) + "  FPGA ID: 0x0789: 2060-0789\n FPGA REV: 0x0A0B: Rev. 10.11\n";
  struct Case {
    int32_t kind;
    std::string lines;
  };
  // Kind 0 alone drops the id and revision lines. An unknown kind such as 7 still lists them and
  // shows its number.
  const Case cases[] = {
      {0, "NOT INSTALLED \n"},
      {2, "Sub-nsec\n" + option},
      {3, "RF modulation\n" + option},
      {101, "DID-3917\n" + option},
      {7, "UNKNOWN (kind 7)\n" + option},
  };
  for (const Case& c : cases) {
    Fill_boards({c.kind, 1, 0x0456, 0x0203, 0x0123, 0x0105, 0x0789, 0x0A0B});
    EXPECT_EQ(Report(1), hv + c.lines + Rule('=', W)) << c.kind;
  }
}

TEST_F(SystemReportTest, NoBoardSectionWithoutARecordThatHoldsTheBoards) {
  // A row whose record is too short for the board fields: they are not read
  // (the row is made short after the object got its record).
  Open_as(29, 0x1834, 0x0123, 0x0102);
  // With 64 bytes even the first board id at 272 lies outside the record, so the TG section
  // disappears as well. The row is the shared one; TearDown restores its size.
  Head_family(29)->ext_record_bytes = 64;
  EXPECT_EQ(Report(1), Top("Yarvane3", " Prdct ID: 0x1834: TEK 1024x1024DF\n", "Rev. 1.2\n") + Rule('=', W));
  Yarvane_board_info info{};
  EXPECT_FALSE(Get_yarvane_board_info(o, &info));
}

TEST_F(SystemReportTest, AdcRateBlocksByPortLayout) {
  // The row holds a plain function pointer, so the lambda may capture nothing and gets its masks
  // from constants. Each set bit stands for one rate, and amplifiers without a case return 0.
  for (int32_t t : {28, 29, 32})
    Head_family(t)->get_port_rate_mask = [](Controller_object*, int32_t amplifier) -> uint32_t {
      switch (amplifier) {
        case 6: return 0x8 | 0x400;     // LN: 50 kHz, 1 MHz
        case 7: return 0x80000;         // EM: 40 MHz
        case 1: return 0x20;            // LowNoise: 100 kHz
        case 3: return 0x1000 | 0x4000; // HighSpeed: 5 MHz, 10 MHz
        default: return 0;
      }
    };
  const std::string eq = Rule('=', W), dash = Rule('-', W);
  const std::string ln_em = "RdOt Port: LN\n" + dash + "ADC Rates:  50 KHz \n             1 MHz \n" + eq +
                            "RdOt Port: EM\n" + dash + "ADC Rates:  40 MHz \n";
  const std::string own = "ADC Rates: 100 KHz \n             5 MHz \n";  // the object's mask
  struct Case {
    int32_t type;
    uint16_t product;
    int32_t sensor;
    std::string blocks;
  };
  // Types 28 and 32 list two ports with sensor 52. Type 29 does so with sensor 135 but falls back
  // to the object's own mask with sensor 52, and type 31, whose row is not patched, uses that mask
  // too.
  const Case cases[] = {
      {28, 0x1087, 52, ln_em},
      {29, 0x1834, 135, ln_em},
      {29, 0x1834, 52, own},
      {32, 0x3034, 52,
       "RdOt Port: LowNoise\n" + dash + "ADC Rates: 100 KHz \n" + eq + "RdOt Port: HighSpeed\n" + dash +
           "ADC Rates:   5 MHz \n            10 MHz \n"},
      {31, 0x2034, 52, own},
  };
  for (const Case& c : cases) {
    // Type and sensor are joined into one number, such as 29135, because type 29 occurs twice.
    SCOPED_TRACE(c.type * 1000 + c.sensor);
    Open_as(c.type, c.product, 0x0123, 0x0102);
    // Both fields are replaced after the open, so the sensor is independent of the product id:
    // 0x1834 carries chip 52 but is also run with sensor 135.
    o->sensor_type = c.sensor;
    o->speed_mask = 0x20 | 0x1000;
    const std::string report = Report(kSystemInfoAdcRates);
    const size_t p = report.find("\n\n" + eq);
    // Without this stop, substr would throw on npos and the report text would not be shown.
    ASSERT_NE(p, std::string::npos) << report;
    EXPECT_EQ(report.substr(p), "\n\n" + eq + c.blocks + eq);
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

TEST_F(SystemReportTest, TheGultaRatesComeFromItsAmplifierMasks) {
  // The object is created without an open, so the product id is put in by hand. The family row is
  // unpatched here, which makes the two masks of the camera record the source of the rates.
  Create(32);
  P()->system_id = 0x3034;
  Gulta_csc(o)->rates_amp1 = 0x20;
  Gulta_csc(o)->rates_amp3 = 0x4000;
  const std::string report = Report(kSystemInfoAdcRates);
  const std::string eq = Rule('=', W), dash = Rule('-', W);
  EXPECT_EQ(report.substr(report.find("\n\n" + eq)), "\n\n" + eq + "RdOt Port: LowNoise\n" + dash +
                                                        "ADC Rates: 100 KHz \n" + eq + "RdOt Port: HighSpeed\n" + dash +
                                                        "ADC Rates:  10 MHz \n" + eq);
}

TEST_F(SystemReportTest, AnEmptyRateMaskListsNoRate) {
  Open_as(27, 0x0034, 0x0123, 0x0102);
  o->speed_mask = 0;
  const std::string report = Report(kSystemInfoAdcRates);
  EXPECT_EQ(report.substr(report.find("\n\n" + Rule('=', W))),
            "\n\n" + Rule('=', W) + "ADC Rates: (none)\n" + Rule('=', W));
  const int32_t none[1] = {0};
  FILE* f = Open_app_file("block.txt", "w");
  // Called directly, the writer takes the length of its dashed line from the last argument, ten
  // here instead of the report's 60. Port number 7 gives the EM heading.
  Write_adc_rates_report(o, f, 7, 0, none, 10);
  std::fclose(f);
  EXPECT_EQ(Host_file("block.txt"), "RdOt Port: EM\n----------\nADC Rates: (none)\n");
}

TEST_F(SystemReportTest, PageInfoTableWithBitValueFour) {
  Open_as(27, 0x0034, 0x0123, 0x0102);
  FILE* f = Open_app_file("table.txt", "w");
  Dump_page_info_table(o, f, W);
  std::fclose(f);
  const std::string table = Host_file("table.txt");
  ASSERT_NE(table.find("Dump Page Info Table in NVRAM"), std::string::npos);
  const std::string plain = Report(1);
  // The table bit alone still brings the full basic part, so the basic part does not depend on bit
  // 1. With both bits set the rate section comes before the table.
  EXPECT_EQ(Report(kSystemInfoPageTable), plain + table);
  o->speed_mask = 0x8;
  EXPECT_EQ(Report(kSystemInfoAdcRates | kSystemInfoPageTable),
            plain + "\n\n" + Rule('=', W) + "ADC Rates:  50 KHz \n" + Rule('=', W) + table);
}

TEST_F(SystemReportTest, WrittenAtOpenOnlyWhileSystemInfoIsOn) {
  for (const char* value : {"0", "1"}) {
    // The options have to be on disk before the open, which decides there whether to write the
    // report.
    Write_options(std::string("[Diagnostic]\nVersion=1\nSystemInfo=") + value + "\n");
    Remove_host_file("@@SystemConf.txt");
    Open_as(28, 0x1087, 0x0123, 0x0102);
    EXPECT_EQ(Host_file_exists("@@SystemConf.txt"), value[0] == '1') << value;
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
  Create(28);
  // Host_file gives an empty string for an absent file too, so the existence check that follows is
  // what tells the two apart.
  EXPECT_EQ(Report(0), "") << "no file with the switch 0";
  EXPECT_FALSE(Host_file_exists("@@SystemConf.txt"));
}

TEST_F(SystemReportTest, RevisionAndPartNumberTexts) {
  FILE* f = Open_app_file("t.txt", "w");
  Write_revision_text(f, 0x0102, 1);
  Write_revision_text(f, 0x0102, 0);
  Write_revision_text(f, 0x1AFF, 1);
  Write_part_number_text(f, 0x0123, 1);
  Write_part_number_text(f, 0x0123, 0);
  // A null stream is accepted and adds nothing: six calls leave five lines.
  Write_revision_text(nullptr, 1, 1);
  std::fclose(f);
  EXPECT_EQ(Host_file("t.txt"), "Rev.  1.02\nRev. 1.2\nRev. 1A.FF\n2060-0123\n2060-0291\n");
}

TEST_F(SystemReportTest, StrippedScriptWithoutCommentsTabsAndEmptyLines) {
  struct Case {
    const char* source;  // null: no "SrcScript.txt"
    const char* stripped;
  };
  // In the first case leading blanks and tabs go, an inner tab becomes a space, and the space
  // before a comment stays, so "W 0x10 1 ; set" ends as "W 0x10 1 ". Lines left with nothing but
  // blanks are dropped, and the carriage return goes with its comment.
  const Case cases[] = {
      {"; heading\n\n  W 0x10 1 ; set\n\tW\t0x12 // note\r\n// only a note\n   \nR 0x14\n",
       "W 0x10 1 \nW 0x12 \nR 0x14\n"},
      {"", ""},
      {"; a\n// b\n", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    Remove_host_file("SrcScript.txt");
    Remove_host_file("@@StrippedScript.txt");
    if (c.source != nullptr) Write_host_file("SrcScript.txt", c.source);
    Strip_script_file();
    // The output file is created even when the source is absent or empty, so its existence says
    // nothing about the source.
    EXPECT_TRUE(Host_file_exists("@@StrippedScript.txt"));
    EXPECT_EQ(Host_file("@@StrippedScript.txt"), c.stripped) << (c.source != nullptr ? c.source : "(none)");
  }
}

}  // namespace
