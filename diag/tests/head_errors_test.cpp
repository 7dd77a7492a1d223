// Diagnostic error names and the table readers' codes, and the diagnostic
// message boxes: captions, switches, the warning icon, error reports and
// the notice of a write into the DAC offsets page.
#include <map>

#include "head_diag_fixture.h"

namespace {

// One message box as the sink received it; the flags carry the icon.
struct Box {
  std::string text, caption;
  unsigned flags;
};
// Filled by the sink and emptied in SetUp. Tests also clear it midway, so that they count just the
// boxes of the next step.
std::vector<Box> g_boxes;

class DiagErrorsTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    g_boxes.clear();
    // The sink takes the place of a real box, so the tests run without a screen or a click. Every
    // event is answered with 1, but message boxes alone are recorded.
    os::set_ui_sink([](os::UiEvent e, const std::string& text, const std::string& caption, unsigned flags) {
      if (e == os::UiEvent::MessageBox) g_boxes.push_back({text, caption, flags});
      return 1;
    });
  }
};

TEST(DiagErrorNames, EveryNumberHasItsNameAndTheRestAreUnknown) {
  // Of the two groups 321 to 325 and 326 to 330 the map holds just the first and last numbers; the
  // loop leaves the groups out and one inner number of each is checked after it.
  const std::map<int32_t, std::string> names = {
      {0, "NONE"}, {1, "MEM_ALLOC"}, {2, "LOCATION"}, {3, "NUM_BYTES"}, {4, "INVALID_PARAM"},
      {5, "INVALID_VALUE"}, {6, "MISMATCH_SYSTEM"}, {7, "UNKNOWN_SYSTEM"}, {8, "NO_DIAG_STRUC"}, {9, "LSD"},
      {10, "MISMATCH_LSD_TYPE"}, {12, "OVER_SHORT_RANGE"}, {13, "OVER_USHORT_RANGE"}, {14, "EMPTY_LIST"},
      {20, "ON_FILE"}, {21, "ON_FILE_OPEN_W"}, {22, "ON_FILE_OPEN_R"}, {23, "ON_FILE_WRITE"},
      {24, "ON_FILE_READ"}, {25, "ON_FILE_NO_DATA"}, {26, "ON_FILE_REG_WRITE"}, {40, "ON_CONTENTS"}, {41, "INVALID_VERSION"},
      {42, "VERSION_NOT_SUPPORTED"}, {43, "ENTRY_NOT_FOUND"}, {44, "VALUE_COMPARISON"}, {100, "NVRAM"},
      {101, "SEND_SYSID"}, {102, "READ_SYSID"}, {103, "VALUE_MISMATCH"}, {104, "PAGE_EMPTY"},
      {105, "INVALID_PAGE"}, {106, "INVALID_REV"}, {107, "INVALID_MARKER"}, {108, "PAGE_SIZE"},
      {109, "INVALID_HEADER"}, {200, "SCC"}, {201, "ACCESS_SCAN_RAM"}, {202, "SCAN_RAM_PAGE"},
      {203, "SCC_HSIZE"}, {204, "SCC_VSIZE"}, {205, "SCC_HCODE"}, {206, "SCC_VCODE"}, {300, "DAC_TABLES"},
      {301, "MISMATCH_NUM_OF_ENTRIES"}, {302, "MISMATCH_NOE_TABLE_SIZES"}, {303, "MISMATCH_NOE_DEFAULTS"},
      {304, "GROUP_ENTRY_OUT_OF_ORDER"}, {321, "MISMATCH_NOE_GROUP_1"}, {325, "MISMATCH_NOE_GROUP_5"},
      {326, "MISMATCH_NOI_GROUP_1"}, {330, "MISMATCH_NOI_GROUP_5"}, {350, "TG"},
      {351, "TG_CALIB_TABLE_ENTRY"}, {352, "TG_OP_BD"}, {353, "TG_OP_CLBTBL_FORMAT"},
  };
  // Walking the entire range also proves the gaps, such as 11 or 45, and the numbers below zero.
  for (int32_t n = -2; n <= 1000; ++n) {
    auto it = names.find(n);
    const bool group = (n >= 321 && n <= 330);
    if (group) continue;
    EXPECT_STREQ(Get_diag_error_name(n), it != names.end() ? it->second.c_str() : "UNKNOWN") << n;
  }
  // The digit in the name counts from the start of its group: 323 - 320 = 3 here, and 328 - 325 =
  // 3 in the next line.
  EXPECT_STREQ(Get_diag_error_name(323), "MISMATCH_NOE_GROUP_3");
  EXPECT_STREQ(Get_diag_error_name(328), "MISMATCH_NOI_GROUP_3");
  EXPECT_STREQ(Get_diag_error_name(11), "UNKNOWN");
  EXPECT_STREQ(Get_diag_error_name(kDiagErrorUnknown), "UNKNOWN");
  EXPECT_STREQ(Get_diag_error_name(701), "UNKNOWN");
  // The text handed out is constant: the same text every time.
  EXPECT_EQ(Get_diag_error_name(22), Get_diag_error_name(22));
}

TEST(DiagErrorNames, ReaderCodesMapOntoDiagnosticNumbers) {
  // Pairs of reader code and expected number. The group codes shift by a constant, so -51 gives
  // 321 and -55 gives 325, while -61 gives 326 and -65 gives 330. The codes just outside a group,
  // such as -56, and the positive 1 give 9999.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},     {-1, 4},     {-2, 5},     {-3, 1},     {-4, 14},    {-5, 9999},  {-11, 12},   {-12, 13},
      {-19, 9999}, {-20, 20},  {-23, 23},   {-25, 25},   {-26, 9999}, {-41, 6},    {-42, 301},  {-43, 304},
      {-44, 7},   {-45, 9},    {-50, 302},  {-51, 321},  {-55, 325},  {-56, 9999}, {-61, 326},  {-65, 330},
      {-70, 303}, {-700, 350}, {-701, 351}, {-702, 9999}, {1, 9999},
  };
  for (const auto& [code, number] : cases) {
    // -3 is no expected number, so an output that was never written shows up.
    int32_t out = -3;
    EXPECT_EQ(Map_table_error_code(code, &out), number) << code;
    EXPECT_EQ(out, number) << code;
  }
  // The output pointer is optional; the return value carries the number alone.
  EXPECT_EQ(Map_table_error_code(-3, nullptr), 1);
}

TEST_F(DiagErrorsTest, BoxesHaveTheirCaptionTheWarningIconAndTheirSwitch) {
  Create(27);
  // Runs one past both ends of the valid types 1 to 11. Type 2 is off by default, which leaves ten
  // boxes.
  for (int32_t t = 0; t <= 12; ++t) Show_diag_message(o, t, ("type " + std::to_string(t)).c_str());
  ASSERT_EQ(g_boxes.size(), 10u) << "types 1 and 3 to 11";
  for (const Box& b : g_boxes) {
    EXPECT_EQ(b.caption, b.text == "type 10" ? "DIAGNOSTIC INFORMATION" : "DIAGNOSTIC ERROR") << b.text;
    EXPECT_EQ(b.flags, os::kMbIconWarning) << b.text;
  }
  EXPECT_EQ(g_boxes.front().text, "type 1");
  // The switches count from 0 and the types from 1, so type t has its switch at t - 1.
  Diag()->message_switch[2 - 1] = 1;
  Diag()->message_switch[4 - 1] = 0;
  g_boxes.clear();
  Show_diag_message(o, 2, "two");
  Show_diag_message(o, 4, "four");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "DIAGNOSTIC INFORMATION");
  EXPECT_EQ(Is_diag_message_enabled(o, 0), 0);
  EXPECT_EQ(Is_diag_message_enabled(o, 12), 0);
  Destroy_diag_block(o);
  g_boxes.clear();
  Show_diag_message(o, 1, "no block");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(DiagErrorsTest, ErrorReportsNameTheNumber) {
  Create(27);
  // Number 0 stands for no error and must not raise a box.
  Report_diag_error(o, 4, 0);
  EXPECT_TRUE(g_boxes.empty());
  Report_diag_error(o, 4, 22);
  Report_diag_error(o, 4, 11);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].text, "Diagnostic function reports an error, ON_FILE_OPEN_R (22)");
  // A number without a name is still printed, so the box keeps the one useful fact.
  EXPECT_EQ(g_boxes[1].text, "Diagnostic function reports an error, UNKNOWN (11)");
}

TEST_F(DiagErrorsTest, WritesIntoTheDacOffsetsPageOfTheIntensifiedHeadAreAnnounced) {
  const uint8_t data[] = {0xAB, 0x01};
  Create(29);
  // The call answers 1 even while the notice is switched off.
  EXPECT_EQ(Warn_dac_offsets_page_write(o, 0, 0x40000, data, 2), 1);
  EXPECT_TRUE(g_boxes.empty()) << "the notice is off by default";
  Diag()->message_switch[2 - 1] = 1;
  // Of these four calls the first alone may raise a box. The others have an address one byte off,
  // no data, and a length of 0.
  Warn_dac_offsets_page_write(o, 0, 0x40000, data, 2);
  Warn_dac_offsets_page_write(o, 0, 0x40001, data, 2);
  Warn_dac_offsets_page_write(o, 0, 0x40000, nullptr, 2);
  Warn_dac_offsets_page_write(o, 0, 0x40000, data, 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  // Two bytes were passed, but the text shows just the first, 0xAB.
  EXPECT_EQ(g_boxes[0].text, "Writing to YARVANE_DAC_OFFSETS: 0xAB");
  EXPECT_EQ(g_boxes[0].caption, "DIAGNOSTIC INFORMATION");
  Call<int32_t>(kDestroy);
  Create(27);
  // The new object has its own block with type 2 off again, so the switch must be set once more;
  // otherwise the count would stay at 1 for the wrong reason.
  Diag()->message_switch[2 - 1] = 1;
  Warn_dac_offsets_page_write(o, 0, 0x40000, data, 2);
  EXPECT_EQ(g_boxes.size(), 1u) << "other types: nothing";
}

}  // namespace
