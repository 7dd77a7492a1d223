// Tests of VantixTXT32: texts by number, enumeration texts, sensor names
// through the chip database, bounded copies and the version selectors.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chip_names.h"
#include "platform/os.h"
#include "text_table.h"
#include "texts/vantixtxt.h"

namespace {

std::string load(int32_t number) {
  char buf[512];
  std::memset(buf, 'x', sizeof buf);
  int32_t n = Vantix_LoadString(number, buf, sizeof buf);
  EXPECT_EQ(n, static_cast<int32_t>(std::strlen(buf))) << "result is the length copied, message " << number;
  return buf;
}

// ---- Texts that other libraries quote with their number ---------------------

struct QuotedText {
  // The number is also used to name the generated test, so it must not repeat within one list.
  int32_t number;
  const char* text;
};

// Adds no state of its own; it only binds the parameter type, so that each quoted row runs and
// fails as a separate test.
class TextsQuotedText : public ::testing::TestWithParam<QuotedText> {};

TEST_P(TextsQuotedText, LoadsExactly) {
  const QuotedText& q = GetParam();
  // Both sides are compared as strings, by content. Trailing blanks and line ends count: "sec "
  // and "ENDREPEAT\n\n" must match to the last character.
  EXPECT_EQ(load(q.number), std::string(q.text));
}

// Some rows are printf formats, such as "REPEAT(%6ld)\n". Loading copies them as they stand, so
// the conversion must come back unexpanded.
const QuotedText kQuoted[] = {
    {66, "Create_controllermanager: not able to create"},
    {80, "Set_sequentials_Generic"},
    {101, "Set_acqmode_Generic"},
    {147, "Kinetics window size must be 1 or greater."},
    {159, "Xfree:WRONG MEM POINTER"},
    {160, "Xshow_freemem:can not evaluate free memory"},
    {176, "CM: Generic routine should not have been called: "},
    {177, "CM: The routine is not implemented: "},
    {178, "CM: No more free memory available: "},
    {179, "CM: Parameter out of range: "},
    {180, "CM: Illegal parameter setting:"},
    {181, "CM: Illegal file name: "},
    {182, "CM: No image pattern specified: "},
    {277, " couldn't allocate rd_ptr\n"},
    {278, "Error in programming pixel control "},
    {280, "Specified ADConverter is not installed"},
    {281, "Wrong ADC spec."},
    {282, "Wrong Sensor Mode spec."},
    {283, "Wrong Sensor type spec."},
    {284, "Wrong Shutter type spec."},
    {285, "Illegal scaling type"},
    {286, "Illegal LUT Page setting"},
    {503, "ENDREPEAT\n\n"},
    {508, "  LOOP( %5u)\n\n"},
    {509, "  LOOP( 0x%04X)\n\n"},
    {510, "%s\n"},
    {515, "REPEAT(%6ld)\n"},
    {522, "  PxNormal"},
    {523, "  PxSkip"},
    {524, "  PxGroup"},
    {525, "  PxEndGroup"},
    {526, "  PxDummy"},
    {527, "  PxEOL"},
    {529, "  PxEOFrame"},
    {530, "  PxVFTgl"},
    {531, "  PxFlush"},
    {532, "  PxVSEOL"},
    {533, "  PxClean"},
    {534, "  PxRepTgl"},
    {535, "  PxLastPix"},
    {536, "  PxBegGroup"},
    {537, "  PxBackHorz"},
    {538, " & VRAMEn"},
    {540, " & LPMark"},
    {541, " & LPEnd"},
    {1086, "usec"},
    {1087, "msec"},
    {1088, "sec "},
    {1089, "min "},
    {1090, "hour"},
};

INSTANTIATE_TEST_SUITE_P(TextsQuoted, TextsQuotedText, ::testing::ValuesIn(kQuoted),
                         [](const ::testing::TestParamInfo<QuotedText>& info) {
                           // Names each test after its message, for example Message180, so a
                           // failure shows the number instead of a running index.
                           return "Message" + std::to_string(info.param.number);
                         });

// Numbers that the libraries report or load without quoting the text: each
// must have a text, and the routine-name numbers name their routine.
TEST(TextsMessages, EveryReportedNumberHasAText) {
  // This list demands only some non-empty text for each number; the exact wording of a few of them
  // is checked in the next test.
  const int32_t kUsed[] = {68,  69,  76,  77,  78,  79,  81,  82,  83,  84,  85,  86,  87,  88,  89,
                           91,  92,  93,  94,  97,  98,  99,  106, 107, 111, 112, 114, 115, 116, 117,
                           119, 120, 121, 122, 123, 124, 125, 135, 136, 137, 138, 158};
  for (int32_t n : kUsed) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(load(n).empty());
  }
}

TEST(TextsMessages, RoutineNamesNameTheGenericRoutine) {
  const QuotedText kNamed[] = {
      {76, "Set_async_sequentials_Generic"}, {81, "Set_csequentials_Generic"},
      {98, "Set_exposuretime_Generic"},      {99, "Set_expoTUnit_Generic"},
      {111, "Set_device_name_Generic"},      {112, "Get_device_name_Generic"},
      {122, "Get_sideeffice_rect_Generic"},  {125, "Undo_last_accregion_Generic"},
      {135, "Set_interface_type_Generic"},   {137, "Set_ContSetup_sensorMode_Generic"},
  };
  // load returns a std::string, so the comparison with the plain pointer is by content.
  for (const QuotedText& q : kNamed) EXPECT_EQ(load(q.number), q.text);
}

TEST(TextsMessages, UnknownNumbersGiveZeroAndAnEmptyText) {
  // Covers each way a search can miss: below the first row (0, -1, INT32_MIN), in a gap (67, 139,
  // 528, 539, 1091) and above the last row (99999, INT32_MAX).
  for (int32_t n : {0, -1, 67, 139, 528, 539, 1091, 99999, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(n);
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(Vantix_LoadString(n, buf, sizeof buf), 0);
    // The 'x' must have been replaced: an unknown number empties the buffer, whereas an
    // enumeration value without a text leaves it alone.
    EXPECT_EQ(buf[0], '\0');
  }
}

TEST(TextsMessages, DiagnosticTextsKeepARangeOfTheirOwn) {
  // The diagnostic error names (20000 + number, 20999 "UNKNOWN") and the
  // NVRAM status texts (21000 + code) share no number with a message or an
  // enumeration text, whose numbers all stay below them.
  constexpr int32_t kDiagFirst = 20000, kDiagLast = 21999;
  size_t n = 0;
  const vxtxt::TextRow* rows = vxtxt::text_rows(&n);
  size_t in_range = 0;
  for (size_t i = 0; i < n; ++i)
    if (rows[i].number >= kDiagFirst) {
      // Only the upper bound needs a check here, as the condition above has already settled the
      // lower one.
      EXPECT_LE(rows[i].number, kDiagLast) << rows[i].number;
      ++in_range;
    }
  // A new diagnostic or status row changes this total, so the sum has to be updated together with
  // the table.
  EXPECT_EQ(in_range, 62u + 1u + 7u) << "the named numbers, UNKNOWN and seven NVRAM status codes";
  size_t e = 0;
  const vxtxt::EnumRow* enums = vxtxt::enum_rows(&e);
  // The highest enumeration number is 1433, for speed code 33, so there is ample room below the
  // diagnostic range.
  for (size_t i = 0; i < e; ++i) EXPECT_LT(enums[i].number, kDiagFirst) << enums[i].parameter;
  char text[40];
  EXPECT_GT(Vantix_LoadString(20022, text, sizeof text), 0);
  EXPECT_STREQ(text, "ON_FILE_OPEN_R");
  EXPECT_GT(Vantix_LoadString(20999, text, sizeof text), 0);
  EXPECT_STREQ(text, "UNKNOWN");
  for (int32_t code : {11, 105, 110, 111, 112, 113, 114})
    EXPECT_GT(Vantix_LoadString(21000 + code, text, sizeof text), 0) << code;
  // 21001 lies inside the status range but has no row, so belonging to the range does not by
  // itself give a text.
  EXPECT_EQ(Vantix_LoadString(21001, text, sizeof text), 0);
}

TEST(TextsMessages, TableRowsAreSortedAndNonEmpty) {
  size_t count = 0;
  const vxtxt::TextRow* rows = vxtxt::text_rows(&count);
  // Stops here on an empty table, where the loop below would pass without checking anything.
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].number);
    // An assertion that ends the test, because strlen on the next line cannot take a null pointer.
    ASSERT_NE(rows[i].text, nullptr);
    EXPECT_GT(std::strlen(rows[i].text), 0u);
    // Finds each row again by its own number, which takes the binary search to every position of
    // the table, first and last included.
    EXPECT_EQ(load(rows[i].number), rows[i].text);
    if (i > 0) {
      EXPECT_LT(rows[i - 1].number, rows[i].number);
    }
  }
}

// ---- Bounded copies ---------------------------------------------------------

// Each buffer is a heap block of exactly `size` bytes, so that a write past it
// is caught by the address sanitizer as well as by the checks here.
class TextsBoundedCopy : public ::testing::TestWithParam<int32_t> {
 protected:
  // The size must be at least 1, which the parameter list keeps to. The block frees itself when
  // the pointer goes out of scope.
  std::unique_ptr<char[]> exact(int32_t size) {
    auto p = std::make_unique<char[]>(static_cast<size_t>(size));
    // make_unique has already zeroed the block. Without this fill, a missing terminator would go
    // unnoticed because the next byte would be 0 anyway.
    std::memset(p.get(), 'x', static_cast<size_t>(size));
    return p;
  }
};

TEST_P(TextsBoundedCopy, LoadStringCutsAndTerminates) {
  const int32_t size = GetParam();
  const std::string full = "CM: Illegal parameter setting:";  // message 180
  auto buf = exact(size);
  int32_t n = Vantix_LoadString(180, buf.get(), size);
  // One byte is reserved for the terminator. The text has 30 characters, so size 5 gives 4 ("CM:
  // ") and size 31 gives all 30.
  int32_t expect = std::min<int32_t>(static_cast<int32_t>(full.size()), size - 1);
  EXPECT_EQ(n, expect);
  // Checks the terminator at the returned position before the buffer is read as a string on the
  // next line.
  EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
  EXPECT_EQ(std::string(buf.get()), full.substr(0, static_cast<size_t>(expect)));
}

TEST_P(TextsBoundedCopy, EnumStringCutsAndTerminates) {
  const int32_t size = GetParam();
  const std::string full = "Data Translation(3152)";  // interface type 18
  auto buf = exact(size);
  // The result is 1 however short the cut is. Even with size 1, where only the terminator fits,
  // the value still counts as having a text.
  EXPECT_EQ(VantixTXT_GetEnumString(99, 18, buf.get(), size), 1);
  size_t expect = std::min<size_t>(full.size(), static_cast<size_t>(size - 1));
  EXPECT_EQ(std::string(buf.get()), full.substr(0, expect));
}

// The sizes sit around the two text lengths. The 22-character interface text is cut at 22 and just
// fits at 23; the 30-character message is cut at 30 and just fits at 31. Size 1 leaves room for
// the terminator alone.
INSTANTIATE_TEST_SUITE_P(TextsSizes, TextsBoundedCopy, ::testing::Values(1, 2, 5, 22, 23, 30, 31, 100));

// Message 180 and interface type 11 both have texts, so a result of 0 can only come from the
// buffer or the size.
TEST(TextsBoundedCopyEdges, NoBufferOrNoRoomWritesNothing) {
  char buf[8];
  // INT32_MIN matters because size - 1 would overflow; the size has to be rejected before that
  // subtraction.
  for (int32_t size : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(size);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(Vantix_LoadString(180, buf, size), 0);
    EXPECT_EQ(VantixTXT_GetEnumString(99, 11, buf, size), 0);
    EXPECT_EQ(buf[0], 'x');
  }
  EXPECT_EQ(Vantix_LoadString(180, nullptr, 100), 0);
  EXPECT_EQ(VantixTXT_GetEnumString(99, 11, nullptr, 100), 0);
  EXPECT_EQ(VantixTXT_Get_DLLVersionString(3, nullptr), 0);
}

// ---- Enumeration texts ------------------------------------------------------

struct EnumCase {
  int32_t parameter;
  int32_t value;
  const char* text;
};

class TextsEnum : public ::testing::TestWithParam<EnumCase> {};

// Reaches the same text by two routes, directly and through its message number, so the two exports
// cannot drift apart unnoticed.
TEST_P(TextsEnum, TextAndItsNumberAgree) {
  const EnumCase& c = GetParam();
  char buf[100];
  EXPECT_EQ(VantixTXT_GetEnumString(c.parameter, c.value, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, c.text);
  int32_t id = VantixTXT_GetResID(c.parameter, c.value);
  // Ends the test on 0, since loading message 0 would only add a second, misleading failure.
  ASSERT_NE(id, 0);
  EXPECT_EQ(load(id), c.text);
}

// Interface types, scaling types and time units are listed in full; for the speed codes six of the
// 24 rows serve as samples.
const EnumCase kEnumCases[] = {
    {99, 1, "Parallel Bus"},
    {99, 2, "High Speed ISA"},
    {99, 3, "High Speed EISA"},
    {99, 4, "High Speed Type B"},
    {99, 5, "GPIB"},
    {99, 7, "Serial"},
    {99, 9, "SCSI"},
    {99, 11, "High Speed PCI"},
    {99, 15, "Demo"},
    {99, 17, "ECP"},
    {99, 18, "Data Translation(3152)"},
    {99, 19, "Fibre Channel"},
    {99, 20, "PCI(Timer)"},
    {99, 21, "PIXCI-D(Epix)"},
    {99, 22, "USB(Serial)"},
    {99, 23, "IEEE1394(Firewire)"},
    {99, 24, "Gigabit Ethernet"},
    {110, 0, "User Defined"},
    {110, 1, "Linear"},
    {110, 2, "Inverse Linear"},
    {110, 3, "Log"},
    {110, 4, "Inverse Log"},
    {110, 7, "Square Root"},
    {110, 8, "Double Binary Threshold"},
    {110, 9, "Single Binary Threshold"},
    {110, 10, "Gamma"},
    {110, 11, "Bit Range 0 - 64"},
    {110, 12, "Bit Range 0 - 128"},
    {110, 13, "Bit Range 0 - 256"},
    {110, 14, "Bit Range 2 - 512"},
    {110, 15, "Bit Range 4 - 1024"},
    {110, 16, "Bit Range 8 - 2048"},
    {110, 17, "Bit Range 16 - 4096"},
    {155, 1, "usec"},
    {155, 2, "msec"},
    {155, 3, "sec "},
    {155, 4, "min "},
    {155, 5, "hour"},
    {95, 4, " 50 KHz "},
    {95, 6, "100 KHz "},
    {95, 11, "  1 MHz "},
    {95, 13, "  5 MHz "},
    {95, 28, "3.33MHz "},
    {95, 23, " 40 MHz "},
};

INSTANTIATE_TEST_SUITE_P(TextsEnumerations, TextsEnum, ::testing::ValuesIn(kEnumCases),
                         [](const ::testing::TestParamInfo<EnumCase>& info) {
                           // Gives names such as P99_V18. This works because no listed value is
                           // negative: a minus sign is not allowed in a test name.
                           return "P" + std::to_string(info.param.parameter) + "_V" +
                                  std::to_string(info.param.value);
                         });

TEST(TextsEnumNone, ValuesWithoutTextLeaveTheBuffer) {
  // Mixes gaps (99/6, 110/5), values just past a block (99/25, 110/18) and parameters without any
  // rows (150, 0, 12345). The last pair sorts before the first row of the table.
  const EnumCase kNone[] = {
      {99, 0, ""},   {99, 6, ""},   {99, 13, ""},  {99, 14, ""},  {99, 25, ""},  {99, -1, ""},
      {110, 5, ""},  {110, 18, ""}, {155, 0, ""},  {155, 7, ""},  {95, 0, ""},   {95, 99, ""},
      {150, 10, ""}, {0, 1, ""},    {12345, 1, ""}, {INT32_MIN, INT32_MIN, ""},
  };
  for (const EnumCase& c : kNone) {
    SCOPED_TRACE(std::to_string(c.parameter) + "/" + std::to_string(c.value));
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(VantixTXT_GetEnumString(c.parameter, c.value, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(VantixTXT_GetResID(c.parameter, c.value), 0);
  }
}

// ---- Sensor names through the chip database ---------------------------------

class TextsSensorNames : public ::testing::Test {
 protected:
  void SetUp() override { vxtxt::set_chip_library("texts_stand_in_chipdb"); }
  void TearDown() override { vxtxt::set_chip_library("Wendel"); }
};

TEST_F(TextsSensorNames, DisplayNameOfAKnownChip) {
  char buf[100];
  EXPECT_EQ(VantixTXT_GetEnumString(129, 1001, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Diode Array 128");
  // 155 is a chip number here, unrelated to parameter 155, the time units.
  EXPECT_EQ(VantixTXT_GetEnumString(129, 155, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Zy InGaAs 640L");
  EXPECT_EQ(VantixTXT_GetResID(129, 1001), 0) << "sensor names are no numbered texts";
}

TEST_F(TextsSensorNames, UnknownChipLeavesTheBufferEvenWithJunkInTheUpperResultBits) {
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(VantixTXT_GetEnumString(129, 82, buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 'x');
}

TEST_F(TextsSensorNames, NameFillingItsFieldIsReadOnlyWithinTheField) {
  char buf[100];
  EXPECT_EQ(VantixTXT_GetEnumString(129, 777, buf, sizeof buf), 1);
  // All 48 bytes of the field are characters and it is the last field of the record, so the copy
  // has to stop at the field's size instead of looking for a terminator.
  EXPECT_EQ(std::strlen(buf), 48u);
  EXPECT_EQ(std::string(buf, 4), "ABCD");
  char small[10];
  EXPECT_EQ(VantixTXT_GetEnumString(129, 777, small, sizeof small), 1);
  // Here the caller's size is the tighter limit: 10 bytes hold 9 characters and the terminator.
  EXPECT_STREQ(small, "ABCDEFGHI");
}

TEST_F(TextsSensorNames, MissingLibraryOrEntryPointGivesNoName) {
  char buf[16];
  // The two names aim at the two ways binding can fail: no library to load, and a library without
  // the lookup function.
  for (const char* lib : {"No_such_chip_library", "PlatformOs"}) {
    SCOPED_TRACE(lib);
    vxtxt::set_chip_library(lib);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(VantixTXT_GetEnumString(129, 1001, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 'x');
  }
  // A usable library named afterwards is found.
  vxtxt::set_chip_library("texts_stand_in_chipdb");
  // The earlier failures must leave nothing behind that blocks a later binding.
  EXPECT_EQ(VantixTXT_GetEnumString(129, 1001, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Diode Array 128");
}

// ---- Version selectors ------------------------------------------------------

TEST(TextsVersion, SelectorThreeIsAnswered) {
  char buf[VANTIXTXT_VERSION_TEXT_SIZE];
  EXPECT_EQ(VantixTXT_Get_DLLVersionString(3, buf), 8);
  EXPECT_STREQ(buf, "2.6.24.0");
  int32_t number = -1;
  // The result is again the text's length; the folded version arrives through the pointer.
  EXPECT_EQ(VantixTXT_Get_DLLVersion(3, &number), 8);
  EXPECT_EQ(number, 2062400);
}

TEST(TextsVersion, OtherSelectorsAreNotAnswered) {
  for (int32_t selector : {0, 1, 2, 4, 5, 10, 25, 26, 29, -3}) {
    SCOPED_TRACE(selector);
    char buf[VANTIXTXT_VERSION_TEXT_SIZE];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(VantixTXT_Get_DLLVersionString(selector, buf), 0);
    EXPECT_EQ(buf[0], 'x');
    // Starts at a value other than 0, so that the check below proves the number is cleared even
    // when the selector is refused.
    int32_t number = 77;
    EXPECT_EQ(VantixTXT_Get_DLLVersion(selector, &number), 0);
    EXPECT_EQ(number, 0);
  }
  // A null target gives 0 even for the selector that is otherwise answered.
  EXPECT_EQ(VantixTXT_Get_DLLVersion(3, nullptr), 0);
}

// ---- The shared library's export surface ------------------------------------

class TextsSharedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address of a function in this program tells the loader whose folder to search.
    lib_ = os::load_library_beside(reinterpret_cast<const void*>(&load), "VantixTXT32");
    ASSERT_NE(lib_, nullptr) << "libVantixTXT32.so beside the test program";
  }
  void TearDown() override { os::free_library(lib_); }
  void* lib_ = nullptr;
};

TEST_F(TextsSharedLibrary, ExportsTheFiveEntriesByName) {
  for (const char* name : {"Vantix_LoadString", "VantixTXT_GetEnumString", "VantixTXT_GetResID",
                           "VantixTXT_Get_DLLVersion", "VantixTXT_Get_DLLVersionString"}) {
    EXPECT_NE(os::find_symbol(lib_, name), nullptr) << name;
  }
  // This is the C++ mangled form of vxtxt::find_text(int), the name under which the routine would
  // appear if it were exported.
  EXPECT_EQ(os::find_symbol(lib_, "_ZN5vxtxt9find_textEi"), nullptr) << "internal routines stay hidden";
  // The lookup returns an untyped pointer, so this signature must match the declaration in the
  // header; the compiler cannot check it.
  auto load_string = reinterpret_cast<int32_t (*)(int32_t, char*, int32_t)>(
      os::find_symbol(lib_, "Vantix_LoadString"));
  ASSERT_NE(load_string, nullptr);
  char buf[100];
  EXPECT_EQ(load_string(179, buf, sizeof buf), 28);
  EXPECT_STREQ(buf, "CM: Parameter out of range: ");
}

TEST_F(TextsSharedLibrary, SensorNamesFromTheChipDatabaseBesideIt) {
  // Only a probe for whether the database is present; the name lookup below makes the library
  // under test load it for itself.
  void* chipdb = os::load_library_beside(reinterpret_cast<const void*>(&load), "Wendel");
  if (chipdb == nullptr || os::find_symbol(chipdb, "Wendel_GetCurChipNameInfo") == nullptr) {
    // Released before the skip, because GTEST_SKIP returns from the test at once.
    if (chipdb != nullptr) os::free_library(chipdb);
    GTEST_SKIP() << "the chip database library is not built";
  }
  os::free_library(chipdb);
  auto get_enum = reinterpret_cast<int16_t (*)(int32_t, int32_t, char*, int32_t)>(
      os::find_symbol(lib_, "VantixTXT_GetEnumString"));
  ASSERT_NE(get_enum, nullptr);
  char buf[100];
  EXPECT_EQ(get_enum(129, 1001, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Diode Array 128");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(get_enum(129, 82, buf, sizeof buf), 0) << "chip 82 has no name row";
  EXPECT_EQ(buf[0], 'x');
}

}  // namespace
