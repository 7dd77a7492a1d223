// The export surface of libWendel.so: every name of the ordinal table is
// exported and answers through the loaded library.
#include <gtest/gtest.h>

#include <set>

#include "chip_tables.h"
#include "chipdb/wendel.h"
#include "platform/os.h"

using namespace wendel;

namespace {

// A set drops repeats silently, so comparing its size with kExportCount is what exposes a
// duplicate name. The round trip through export_ordinal also fails if one name is listed with two
// ordinals.
TEST(ChipdbExportTable, OrdinalsAreElevenToTwentyAndNamesAreUnique) {
  std::set<int> ordinals;
  std::set<std::string> names;
  for (const ExportOrdinal& e : kExportOrdinals) {
    ordinals.insert(e.ordinal);
    names.insert(e.name);
    EXPECT_EQ(export_ordinal(e.name), e.ordinal);
  }
  EXPECT_EQ(ordinals, (std::set<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(names.size(), kExportCount);
  // The one the controller manager's diagnostics import by ordinal.
  EXPECT_EQ(export_ordinal("Wendel_GetCurChipInfo"), 12);
  EXPECT_EQ(export_ordinal("Wendel_GenCleanedUpChipDB"), 20);
  // 0 answers an unknown or null name and cannot be mistaken for an ordinal, since those start at
  // 11.
  EXPECT_EQ(export_ordinal("Wendel_Unknown"), 0);
  EXPECT_EQ(export_ordinal(nullptr), 0);
}

struct ChipdbLoadedLibrary : ::testing::Test {
  void* lib = nullptr;
  void SetUp() override {
    // The address of a static object lies in the test program's own image, unlike that of a local
    // on the stack.
    static int anchor;
    lib = os::load_library_beside(&anchor, "Wendel");
    // A fatal failure here skips the test body, but TearDown still runs, hence its null check.
    ASSERT_NE(lib, nullptr) << "libWendel.so beside the test program";
  }
  void TearDown() override {
    if (lib != nullptr) os::free_library(lib);
  }
};

TEST_F(ChipdbLoadedLibrary, EveryNamedEntryPointIsExported) {
  for (const ExportOrdinal& e : kExportOrdinals) EXPECT_NE(os::find_symbol(lib, e.name), nullptr) << e.name;
  // Internal routines stay hidden.
  EXPECT_EQ(os::find_symbol(lib, "_ZN6wendel9find_infoEs"), nullptr);
}

TEST_F(ChipdbLoadedLibrary, EntryPointsAnswerThroughTheLoadedLibrary) {
  auto get_info = reinterpret_cast<Wendel_GetCurChipInfo_fn>(os::find_symbol(lib, "Wendel_GetCurChipInfo"));
  auto supported = reinterpret_cast<Wendel_IsChipSupportedBy_fn>(os::find_symbol(lib, "Wendel_IsChipSupportedBy"));
  auto version = reinterpret_cast<Wendel_Get_DLLVersion_fn>(os::find_symbol(lib, "Wendel_Get_DLLVersion"));
  // A missing symbol comes back as null, and calling through it would crash, so all three are
  // checked first.
  ASSERT_NE(get_info, nullptr);
  ASSERT_NE(supported, nullptr);
  ASSERT_NE(version, nullptr);
  const Chip_info_record* info = nullptr;
  ASSERT_EQ(get_info(135, &info), 1);
  ASSERT_NE(info, nullptr);
  // 0x08600000 is 0x08000000 | 0x00400000 | 0x00200000. Type 29 maps to 0x00200000, which is set,
  // and type 30 to 0x00100000, which is clear, so the next two calls give 1 and 0.
  EXPECT_EQ(info->support, 0x08600000u);
  EXPECT_EQ(supported(29, 135), 1);
  EXPECT_EQ(supported(30, 135), 0);
  uint32_t number = 0;
  EXPECT_EQ(version(26, &number), 8);
  EXPECT_EQ(number, 2062400u);
}

}  // namespace
