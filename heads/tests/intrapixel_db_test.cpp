// The intrapixel data base on the simulated head: built from the generated
// data files through Brisk32 for a test family row (its ADC speed items per
// readout port or amplifier), written to page 2 with its page info, loaded
// at the next open and taken for the current speed; damaged data bases and
// data files; and the ADC-rate masks of a data file and of the data base
// agreeing on every platform.
#include <gtest/gtest.h>


#include "intrapixel_family.h"

// Under AddressSanitizer: redzones wide enough that a summary word written
// far past a small buffer lands in one.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "redzone=128"; }

namespace {

TEST_F(IntrapixelDb, TwoPassesWrittenToPage2LoadedAtOpenAndTakenForTheSpeed) {
  Open_family();
  o->Diag_argument_cells[0] = -2;
  Select(3, 19);
  int32_t error = -1;
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, &error), 1);
  EXPECT_EQ(error, 0);
  // The pass parameter and the speed are back as they were.
  int32_t v = 0;
  Call<int32_t>(kGetLongParam, int32_t{219}, &v);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(o->controller_speed, 19);

  // Amplifier 1's four speeds, then amplifier 3's three; each block is 7
  // routines of 12 words, 16 summary words and 12 state counts.
  const uint32_t block = 7 * 12 * 2 + 16 * 2 + 12 * 2;  // 224
  const uint32_t total = 78 + 7 * block;
  const auto image = Page2(total);
  EXPECT_EQ(U16(image, 0), 0x2BD4);
  EXPECT_EQ(U16(image, 4), 1);  // gultab.dat 1.4
  EXPECT_EQ(U16(image, 6), 4);
  EXPECT_EQ(U32(image, 8), 66 + 7 * block);
  EXPECT_EQ(U16(image, 12), 7);
  for (uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(U32(image, 14 + 4 * k), k * block) << k;
    EXPECT_EQ(U32(image, 46 + 4 * k), 7u * 12 * 2) << k;
  }
  const Nvram_page_info_entry e = Entry(2);
  EXPECT_EQ(e.count, total);
  EXPECT_EQ(e.checksum, Nvram_checksum(image.data(), static_cast<int32_t>(total)));
  const std::string copy = Host_file(kIntrapixelDbCopyFile);
  EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()), image);
  Close();

  Open_family();
  EXPECT_EQ(P()->intrapixel_source, 2);
  ASSERT_NE(P()->intrapixel_db, nullptr);
  EXPECT_EQ(P()->intrapixel_db_major, 1);
  EXPECT_EQ(P()->intrapixel_block_offsets[6], static_cast<int32_t>(6 * block));
  EXPECT_EQ(P()->intrapixel_code_sizes[3], 7 * 12 * 2);
  struct Speed {
    int32_t amplifier, rate;
  };
  for (const Speed sp : {Speed{1, 6}, Speed{1, 13}, Speed{3, 12}, Speed{3, 19}}) {
    Select(sp.amplifier, sp.rate);
    std::vector<uint16_t> code(BRISK_PLATFORM_CODE_WORDS), summary(16), states(12);
    ASSERT_EQ(Get_intrapixel_code_from_nvram(o, code.data(), BRISK_PLATFORM_CODE_WORDS * 2, summary.data(),
                                             states.data()),
              1)
        << sp.rate;
    const Program want = Brisk_program("gultab.dat", 98, sp.rate, sp.amplifier, 7, 16, 12);
    code.resize(want.code.size());
    EXPECT_EQ(code, want.code) << sp.rate;
    EXPECT_EQ(summary, want.summary) << sp.rate;
    EXPECT_EQ(states, want.states) << sp.rate;
    EXPECT_EQ(summary[12], sp.rate);
  }
  // A code buffer too small for the block: nothing copied.
  std::vector<uint16_t> small(8, 0xEEEE);
  EXPECT_EQ(Get_intrapixel_code_from_nvram(o, small.data(), 16, nullptr, nullptr), 0);
  EXPECT_EQ(small, std::vector<uint16_t>(8, 0xEEEE));
}

TEST_F(IntrapixelDb, WithoutADataBaseTheOpenLeavesTheLibraryInCharge) {
  Open_family();
  EXPECT_EQ(P()->intrapixel_source, 1);
  EXPECT_EQ(P()->intrapixel_db, nullptr);
  int32_t error = 0;
  EXPECT_EQ(Load_intrapixel_db_from_nvram(o, &error), 0);
  EXPECT_EQ(error, 253);  // erased flash: no marker
  EXPECT_EQ(Get_intrapixel_code_from_nvram(o, nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(IntrapixelDb, ErasingPage2ForgetsTheDataBase) {
  Open_family();
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, nullptr), 1);
  ASSERT_EQ(Load_intrapixel_db_from_nvram(o, nullptr), 1);
  ASSERT_EQ(Erase_intrapixel_page(o), 1);
  EXPECT_EQ(Page2(2), std::vector<uint8_t>(2, 0xFF));
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(2)));
  int32_t error = 0;
  EXPECT_EQ(Load_intrapixel_db_from_nvram(o, &error), 0);
  EXPECT_EQ(error, 253);
}

// A data base damaged in NVRAM is refused whole: error 4, no buffer kept,
// and the next open leaves the pattern library in charge.
constexpr uint32_t kBlock = 7 * 12 * 2 + 16 * 2 + 12 * 2;  // a gultab.dat block
struct Damage {
  const char* what;
  size_t at;
  uint32_t value;
  bool u16;
};
class IntrapixelDbDamage : public IntrapixelDb, public testing::WithParamInterface<Damage> {};

TEST_P(IntrapixelDbDamage, IsRefusedWithError4) {
  const Damage d = GetParam();
  Open_family();
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, nullptr), 1);
  auto image = Page2(78 + 7 * kBlock);
  if (d.u16) {
    image[d.at] = static_cast<uint8_t>(d.value);
    image[d.at + 1] = static_cast<uint8_t>(d.value >> 8);
  } else {
    Put32(image, d.at, d.value);
  }
  flash().load(0x20000, image);
  Close();
  Open_family();
  EXPECT_EQ(P()->intrapixel_source, 1) << d.what;
  EXPECT_EQ(P()->intrapixel_db, nullptr) << d.what;
  int32_t error = 0;
  EXPECT_EQ(Load_intrapixel_db_from_nvram(o, &error), 0) << d.what;
  EXPECT_EQ(error, 4) << d.what;
  EXPECT_EQ(P()->intrapixel_db, nullptr) << d.what;
  EXPECT_EQ(P()->intrapixel_code_sizes[0], 0) << d.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntrapixelDbDamage,
    testing::Values(Damage{"size below the 66-byte table", 8, 65, false},
                    Damage{"size beyond the page", 8, 0x10000 - 11, false},
                    Damage{"nine blocks", 12, 9, true},
                    Damage{"a block offset past the end", 14 + 4 * 6, 7 * kBlock, false},
                    Damage{"a negative block offset", 14 + 4 * 2, 0xFFFFFFF0u, false},
                    Damage{"a code size past the end", 46 + 4 * 6, 400, false},
                    Damage{"an odd code size", 46, 167, false}));

TEST_F(IntrapixelDb, ExtractChecksEveryBlockAgainstTheGivenSize) {
  Open_family();
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, nullptr), 1);
  int32_t size = 0, n = 0;
  ASSERT_EQ(Read_intrapixel_db_header(o, nullptr, nullptr, &size, &n, nullptr), 1);
  std::vector<uint8_t> db(static_cast<size_t>(size));
  int32_t offsets[8], sizes[8];
  ASSERT_EQ(Read_intrapixel_db(o, size, db.data(), offsets, sizes, nullptr), 1);
  std::vector<uint16_t> summary(16, 0xEEEE);
  int32_t error = 0;
  EXPECT_EQ(Extract_intrapixel_code(o, n - 1, 1, db.data(), size, offsets, sizes, nullptr, 0, summary.data(),
                                    nullptr, &error),
            1);
  EXPECT_EQ(summary[12], 19);
  // The same block with the data base one byte short, or past the count
  // of the tables.
  std::fill(summary.begin(), summary.end(), 0xEEEE);
  EXPECT_EQ(Extract_intrapixel_code(o, n - 1, 1, db.data(), size - 1, offsets, sizes, nullptr, 0, summary.data(),
                                    nullptr, &error),
            0);
  EXPECT_EQ(error, 4);
  EXPECT_EQ(summary, std::vector<uint16_t>(16, 0xEEEE));
  EXPECT_EQ(Extract_intrapixel_code(o, 8, 1, db.data(), size, offsets, sizes, nullptr, 0, summary.data(), nullptr,
                                    &error),
            0);
  EXPECT_EQ(Read_intrapixel_db(o, 0, db.data(), nullptr, nullptr, &error), 0);
  EXPECT_EQ(error, 4);
}

TEST_F(IntrapixelDb, MoreThanEightBlocksAreRefusedAndNothingIsWritten) {
  Ipx_family big = kGulta;
  big.passes[1].rates = {12, 13, 19, 12, 13};  // 4 + 5 blocks
  g_family = &big;
  Open_family();
  int32_t error = 0;
  EXPECT_EQ(Write_intrapixel_db_to_nvram(o, &error), 0);
  EXPECT_EQ(error, 252);
  EXPECT_EQ(Page2(2), std::vector<uint8_t>(2, 0xFF));
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(2)));
}

TEST_F(IntrapixelDb, ARefusedProgramWritesNothing) {
  Open_family();
  // Not in gultab.dat: Brisk32 puts its error into summary word 30, past
  // the 16 words a block keeps.
  o->sensor_type = 999;
  int32_t error = 0;
  EXPECT_EQ(Write_intrapixel_db_to_nvram(o, &error), 0);
  EXPECT_EQ(error, 251);
  EXPECT_EQ(Page2(2), std::vector<uint8_t>(2, 0xFF));
}

TEST_F(IntrapixelDb, AMissingDataFileIsError22) {
  std::filesystem::remove(folder_ + "/gultab.dat");
  Open_family();
  int32_t error = 0;
  EXPECT_EQ(Write_intrapixel_db_to_nvram(o, &error), 0);
  EXPECT_EQ(error, 22);
}

class IntrapixelDbOnePass : public IntrapixelDb {
 protected:
  IntrapixelDbOnePass() : IntrapixelDb(kZorV) {}
};

TEST_F(IntrapixelDbOnePass, ThreeBlocksAndNoneForAFourthSpeed) {
  Open_family();
  int32_t error = 0;
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, &error), 1);
  Close();
  Open_family();
  ASSERT_EQ(P()->intrapixel_source, 2);
  EXPECT_EQ(U16(Page2(14), 12), 3);
  // The base order is the supported-rate list: 1, 2, 5 MHz, then 10 MHz.
  row_->get_adc_index = nullptr;
  o->speed_mask = static_cast<int32_t>(Mask_of({11, 12, 13, 19}));
  o->controller_speed = 13;
  std::vector<uint16_t> summary(7);
  ASSERT_EQ(Get_intrapixel_code_from_nvram(o, nullptr, 0, summary.data(), nullptr), 1);
  EXPECT_EQ(summary, Brisk_program("zorvb.dat", 155, 13, 0, 3, 7, 5).summary);
  o->controller_speed = 19;
  EXPECT_EQ(Get_adc_index(o), 3);
  EXPECT_EQ(Get_intrapixel_code_from_nvram(o, nullptr, 0, summary.data(), nullptr), 0);
}

// ---- ADC rates of a data file and of the data base ------------------------------------------

// Each type's data file, built with its passes; for each readout kind the
// data file and the data base give the same rates.
struct Agreement {
  Ipx_family family;
  Pass kinds[2];  // readout kind -> rates (a second kind of rates {}: none)
};
class IntrapixelDbAgreement : public IntrapixelDb, public testing::WithParamInterface<Agreement> {
 protected:
  IntrapixelDbAgreement() : IntrapixelDb(GetParam().family) {}
};

TEST_P(IntrapixelDbAgreement, DataFileAndNvramGiveTheSameRates) {
  const Agreement& a = GetParam();
  Open_family();
  int32_t error = 0;
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, &error), 1) << error;
  for (const Pass& k : a.kinds) {
    if (k.rates[0] == 0) continue;
    const int32_t kind = k.value;
    const Rates& rates = k.rates;
    EXPECT_EQ(Get_dat_adc_speeds(a.family.type, a.family.sensor, kind), Mask_of(rates)) << "kind " << kind;
    EXPECT_EQ(Get_nvram_adc_speeds(o, kind), Mask_of(rates)) << "kind " << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlatform, IntrapixelDbAgreement,
    testing::Values(
        // 11: row port column 13 (version 2), kind 5 the EM port.
        Agreement{{28, 135, 228, {{4, {6, 11, 13}}, {5, {13, 19}}}, 4}, {{4, {6, 11, 13}}, {5, {13, 19}}}},
        // 12: port 1 for kind 4, port 2 for kind 5.
        Agreement{{29, 141, 228, {{4, {13}}, {5, {13}}}, 4}, {{4, {13}}, {5, {13}}}},
        Agreement{{29, 141, 228, {{0, {11, 13}}}, 0}, {{0, {11, 13}}}},
        Agreement{{30, 171, 0, {{0, {6, 10, 11, 13}}}, 0}, {{0, {6, 10, 11, 13}}, {5, {6, 10, 11, 13}}}},
        // 14: no port column, whatever the kind.
        Agreement{{31, 155, 0, {{0, {11, 12, 13}}}, 0}, {{0, {11, 12, 13}}, {5, {11, 12, 13}}}},
        // 15: amplifier 3 (kind 3) reads the rows of column 13 = 1.
        Agreement{{32, 98, 219, {{1, {6, 10, 11, 13}}, {3, {12, 13, 19}}}, 1},
                  {{1, {6, 10, 11, 13}}, {3, {12, 13, 19}}}},
        Agreement{{33, 168, 0, {{0, {10, 11, 12, 13}}}, 0}, {{0, {10, 11, 12, 13}}}},
        Agreement{{34, 179, 0, {{0, {11, 13, 19, 32, 31, 10}}}, 0}, {{0, {11, 13, 19, 32, 31, 10}}}},
        // 18: the port is row word 13, not 6 (the PBC count there is 4).
        Agreement{{35, 135, 228, {{4, {11, 13}}, {5, {19, 21}}}, 4}, {{4, {11, 13}}, {5, {19, 21}}}},
        // 19 (type 36) reads type 31's file as platform 14.
        Agreement{{36, 155, 0, {{0, {11, 12, 13}}}, 0}, {{0, {11, 12, 13}}, {5, {11, 12, 13}}}}));

// The data-file reader trusts none of the file's counts: a file cut short
// anywhere, or counts far beyond its end, give no rates.
TEST_F(IntrapixelDb, DataFileCutShortOrWithHugeCountsGivesNoRates) {
  const auto whole = Bin_file("gultab.dat");
  const uint32_t amp1 = Mask_of({6, 10, 11, 13});
  ASSERT_EQ(Get_dat_adc_speeds(32, 98, 0), amp1);
  auto write = [&](const std::vector<uint8_t>& b) {
    std::ofstream(folder_ + "/gultab.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  // Sensor 166 is in the second group: every cut before its last row loses it.
  const uint32_t second = Mask_of({6, 10, 11, 13});
  ASSERT_EQ(Get_dat_adc_speeds(32, 166, 0), second);
  size_t needed = 0;
  for (size_t n = 0; n < whole.size(); n += 2) {
    write(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
    const uint32_t got = Get_dat_adc_speeds(32, 166, 0);
    if (got != 0 && needed == 0) needed = n;
    EXPECT_TRUE(got == 0 || got == second) << n;
  }
  EXPECT_GT(needed, 100u);
  // Counts far past the end: groups, sensor ids, schemes.
  for (size_t at : {size_t{8}, size_t{10}, size_t{10 + 2 * 6}}) {
    auto b = whole;
    b[at] = 0xFF;
    b[at + 1] = 0x7F;
    write(b);
    EXPECT_EQ(Get_dat_adc_speeds(32, 166, 0), at == 8 ? second : 0u) << at;
  }
  // A foreign layout or a newer version.
  auto foreign = whole;
  foreign[4] = 14;
  write(foreign);
  EXPECT_EQ(Get_dat_adc_speeds(32, 98, 0), 0u);
  auto newer = whole;
  newer[0] = static_cast<uint8_t>(-2);
  write(newer);
  EXPECT_EQ(Get_dat_adc_speeds(32, 98, 0), 0u);
  std::filesystem::remove(folder_ + "/gultab.dat");
  EXPECT_EQ(Get_dat_adc_speeds(32, 98, 0), 0u);
}

TEST(IntrapixelDbTables, NamesCodesAndSizes) {
  EXPECT_STREQ(Get_intrapixel_dat_name(36), "zorvb.dat");
  EXPECT_STREQ(Get_intrapixel_dat_name(35), "daskuhsb.dat");
  EXPECT_EQ(Get_intrapixel_dat_name(27), nullptr);
  for (int32_t t = 28; t <= 36; ++t) EXPECT_EQ(Get_product_of_platform(Get_platform_code(t)), t);
  EXPECT_EQ(Get_platform_code(27), 0);
  EXPECT_EQ(Get_platform_code(36), 19);
  const uint16_t code[] = {2, 0xA, 0xB, 3, 0xC, 0xD, 0xE};
  EXPECT_EQ(Get_intrapixel_code_size(code, 2), 14);
}

}  // namespace

namespace {

// The read-back labels: type 28 by the code major version of the last
// program built, the Dasku-HS record's unnamed word, indexes past a table.
TEST_F(IntrapixelDb, ListingLabels) {
  Open_family();
  EXPECT_STREQ(Get_intrapixel_header_field_name(o, 12), " ADC Rate");
  EXPECT_STREQ(Get_intrapixel_header_field_name(o, 14), "  (spare)");
  EXPECT_STREQ(Get_intrapixel_routine_name(o, 6), "IXH_IDLE ");
  EXPECT_STREQ(Get_intrapixel_routine_name(o, 12), "IX???    ");
  const int32_t type = o->controller_type;
  o->controller_type = 28;
  EXPECT_STREQ(Get_intrapixel_routine_name(o, 6), "IXV_VSTUP");
  EXPECT_EQ(Get_intrapixel_mode(o), 6);
  P()->intrapixel_state = 2;  // code major version 2 in the half-word at byte 92
  EXPECT_STREQ(Get_intrapixel_routine_name(o, 6), "IXH_IDLE ");
  EXPECT_EQ(Get_intrapixel_mode(o), 7);
  o->controller_type = 35;
  EXPECT_STREQ(Get_intrapixel_routine_name(o, 9), "IX???    ");
  EXPECT_STREQ(Get_intrapixel_routine_name(o, 10), "IXV_VS_1 ");
  o->controller_type = 27;
  EXPECT_STREQ(Get_intrapixel_header_field_name(o, 0), "");
  EXPECT_EQ(Get_adc_index(o), -7);
  o->controller_type = type;
}

}  // namespace
