// The three tables: row counts, order, the fixed layout rules of every row
// and the rows whose values are given exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "chip_tables.h"

using namespace wendel;

namespace {

// The information table's order, which the enumeration of supported chips
// makes visible.
const int16_t kExpectedOrder[kChipInfoRows] = {
    1001, 1002, 1003, 1004, 1005, 1013, 1014, 1011, 1012, 1006, 1007, 1008, 1009, 1010, 155, 151,
    152, 160, 161, 135, 156, 159, 136, 157, 176, 178, 82, 98, 145, 67, 146, 128,
    127, 1, 25, 45, 106, 171, 133, 172, 50, 173, 141, 170, 142, 107, 174, 99,
    147, 75, 148, 130, 129, 26, 94, 27, 103, 121, 2, 29, 100, 76, 77, 102,
    137, 149, 150, 78, 104, 30, 3, 46, 47, 4, 31, 101, 79, 182, 138, 175,
    111, 140, 177, 154, 115, 116, 89, 39, 139, 16, 117, 108, 91, 42, 109, 92,
    43, 110, 93, 44, 134, 95, 96, 126, 122, 10, 114, 118, 132, 32, 143, 5,
    7, 36, 6, 8, 9, 66, 119, 120, 33, 124, 60, 61, 88, 11, 63, 64,
    59, 65, 49, 12, 112, 13, 71, 62, 74, 144, 158, 68, 72, 73, 162, 163,
    166, 167, 164, 165, 180, 14, 15, 17, 18, 113, 97, 57, 58, 80, 81, 131,
    28, 125, 168, 169, 19, 37, 40, 41, 20, 38, 21, 34, 48, 51, 53, 52,
    22, 35, 23, 55, 54, 24, 56, 87, 70, 69, 123, 153, 179,
};

// Row order is behaviour, not style: moving a row changes which chip an enumeration index returns
// and which chip comes first for a type.
TEST(ChipdbTables, InformationRowsAreInTheirFixedOrder) {
  for (size_t i = 0; i < kChipInfoRows; ++i) EXPECT_EQ(kChipInfo[i].chip, kExpectedOrder[i]) << "row " << i;
}

TEST(ChipdbTables, EveryChipHasOneRowPerTableButChip82HasNoName) {
  std::set<int> info, names, timing;
  // insert reports false in second when the chip is already present, so a repeated row is named at
  // once. The set comparisons below could not show it, since a set holds each chip once.
  for (const auto& r : kChipInfo) EXPECT_TRUE(info.insert(r.chip).second) << "duplicate info " << r.chip;
  for (const auto& r : kChipNames) EXPECT_TRUE(names.insert(r.chip).second) << "duplicate name " << r.chip;
  for (const auto& r : kChipTiming) EXPECT_TRUE(timing.insert(r.chip).second) << "duplicate timing " << r.chip;
  EXPECT_EQ(info, timing);
  std::set<int> expected_names = info;
  expected_names.erase(82);
  EXPECT_EQ(names, expected_names);
  EXPECT_EQ(find_name(82), nullptr);
  // The name and timing tables keep the information table's order.
  size_t n = 0;
  // Information and timing rows share the index i, while names need their own index n because chip
  // 82 has no name row. Chip 82 is information row 26, so from there on names lag by one: chip 98
  // is information row 27 but name row 26.
  for (size_t i = 0; i < kChipInfoRows; ++i) {
    EXPECT_EQ(kChipTiming[i].chip, kChipInfo[i].chip);
    if (kChipInfo[i].chip == 82) continue;
    // Fatal, so that the next line never reads past the end of the name table.
    ASSERT_LT(n, kChipNameRows);
    EXPECT_EQ(kChipNames[n++].chip, kChipInfo[i].chip);
  }
}

TEST(ChipdbTables, InformationRowsKeepTheLayoutRules) {
  // Whole byte values are listed, not single bits, so a new combination such as 0x0A fails until
  // it is added here.
  const std::set<int> readouts = {0x00, 0x01, 0x02, 0x03, 0x08, 0x82};
  const uint32_t known_bits = 0x0FFF7000u | 0x2Fu | 0x400u | 0x2000u;
  bool has_both_ff_and_ft = false;
  for (const auto& r : kChipInfo) {
    SCOPED_TRACE(r.chip);
    EXPECT_EQ(r.reserved1, 0);
    EXPECT_EQ(r.reserved2, 0);
    EXPECT_EQ(r.gap_x, 0.0);
    EXPECT_EQ(r.gap_y, 0.0);
    EXPECT_EQ(r.reserved3, 0);
    EXPECT_EQ(r.special, 0);
    EXPECT_TRUE(readouts.count(r.readout));
    // Clearing the known bits must leave nothing. Bits such as 0x10, 0x8000 or those above
    // 0x08000000 are outside the mask and would be reported.
    EXPECT_EQ(r.support & ~known_bits, 0u);
    EXPECT_GT(r.cell_x, 0.0);
    EXPECT_GT(r.cell_y, 0.0);
    EXPECT_GE(r.pre_lines, 0);
    EXPECT_GE(r.post_lines, 0);
    EXPECT_GE(r.pre_pixels, 0);
    EXPECT_GE(r.post_pixels, 0);
    EXPECT_GE(r.ft_dummies, 0);
    // Collected over all rows and checked after the loop, so the table must keep at least one row
    // with readout 0x03.
    has_both_ff_and_ft |= r.readout == 0x03;
    if (r.chip >= 1001 && r.chip <= 1014) {
      // Diode arrays: diodes + 1, single or dual, no taps, 25/50/100 by 2500.
      int diodes = r.active_lines - 1;
      // Chip 1001 has 129 active lines, which gives 128 diodes. A row that stores the bare diode
      // count would give 127 and fail.
      EXPECT_TRUE(diodes == 128 || diodes == 256 || diodes == 512 || diodes == 1024 || diodes == 2048);
      EXPECT_EQ(r.active_pixels, (r.chip >= 1006 && r.chip <= 1010) ? 2 : 1);
      EXPECT_EQ(r.serial_taps, 0);
      EXPECT_EQ(r.parallel_taps, 0);
      EXPECT_TRUE(r.cell_x == 25 || r.cell_x == 50 || r.cell_x == 100);
      EXPECT_EQ(r.cell_y, 2500.0);
    } else {
      // Outside the diode arrays, a row needs at least one tap in each direction, while the diode
      // rows must hold 0 in both.
      EXPECT_GE(r.serial_taps, 1);
      EXPECT_GE(r.parallel_taps, 1);
      EXPECT_GT(r.active_lines, 0);
      EXPECT_GT(r.active_pixels, 0);
    }
    // Frame-transfer dummies only where there is a storage area.
    if (r.ft_dummies != 0) {
      // The rule runs one way only. Chip 26 has 16 dummies and readout 0x02, which is fine; a
      // frame-transfer chip with no dummies is not reported.
      EXPECT_NE(r.readout & kFrameTransfer, 0);
    }
  }
  EXPECT_TRUE(has_both_ff_and_ft);
}

// Support words are sums of type bits. Chip 32 has 0x00201000, which is 0x00200000 for type 29
// plus 0x1000 for type 18. Chip 144 has 0x08400000, for types 35 and 28.
TEST(ChipdbTables, GivenRowsHoldTheirExactValues) {
  struct Row {
    int16_t chip, lines, pixels, pre_l, post_l, pre_p, post_p, ftd, tap_s, tap_p;
    double cx, cy;
    uint32_t support;
    uint8_t readout;
  };
  const Row rows[] = {
      {1001, 129, 1, 0, 0, 0, 0, 0, 0, 0, 25, 2500, 0x00004000, 0x01},
      {155, 512, 80, 3, 1, 2, 13, 0, 8, 1, 25, 25, 0x00800000, 0x01},
      {135, 1024, 512, 10, 6, 28, 12, 16, 1, 1, 16, 16, 0x08600000, 0x02},
      {144, 410, 512, 10, 6, 28, 12, 16, 1, 1, 16, 16, 0x08400000, 0x82},
      {50, 256, 1024, 1, 0, 8, 8, 0, 1, 1, 26, 26, 0x000A000E, 0x01},
      {26, 1024, 512, 16, 0, 24, 24, 16, 1, 1, 15, 15, 0x0000000F, 0x02},
      {16, 2048, 2048, 1, 0, 20, 18, 0, 2, 2, 15, 15, 0x00040000, 0x01},
      {32, 1024, 1024, 4, 4, 18, 18, 0, 1, 1, 12.8, 12.8, 0x00201000, 0x08},
      {74, 512, 64, 10, 0, 2, 5, 10, 8, 2, 18, 18, 0x00000400, 0x02},
      {82, 80, 80, 0, 0, 4, 4, 0, 1, 1, 27, 27, 0x00000000, 0x00},
  };
  for (const Row& e : rows) {
    SCOPED_TRACE(e.chip);
    const Chip_info_record* r = find_info(e.chip);
    // Fatal because the checks below dereference r. A missing chip therefore ends the whole test,
    // not just this row.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->active_lines, e.lines);
    EXPECT_EQ(r->active_pixels, e.pixels);
    EXPECT_EQ(r->pre_lines, e.pre_l);
    EXPECT_EQ(r->post_lines, e.post_l);
    EXPECT_EQ(r->pre_pixels, e.pre_p);
    EXPECT_EQ(r->post_pixels, e.post_p);
    EXPECT_EQ(r->ft_dummies, e.ftd);
    EXPECT_EQ(r->serial_taps, e.tap_s);
    EXPECT_EQ(r->parallel_taps, e.tap_p);
    // The comparison is exact. 12.8 has no exact binary form, so it matches only if the table
    // holds the same nearest double; a value that had passed through float would differ.
    EXPECT_EQ(r->cell_x, e.cx);
    EXPECT_EQ(r->cell_y, e.cy);
    EXPECT_EQ(r->support, e.support);
    EXPECT_EQ(r->readout, e.readout);
  }
}

TEST(ChipdbTables, SpareBitsAppearOnlyWhereTheDataHasThem) {
  for (const auto& r : kChipInfo) {
    // Comparing two booleans tests both directions: the named chip must have the bit and every
    // other chip must lack it. Chip 74 has no bit but 0x400, which no type from 0 to 37 maps to,
    // so none of them supports it.
    EXPECT_EQ((r.support & kSpare400) != 0, r.chip == 74) << r.chip;
    EXPECT_EQ((r.support & kSpare2000) != 0, r.chip == 43 || r.chip == 44) << r.chip;
  }
}

// The two texts of a chip are independent and may disagree. Chip 26 says 1024x512 in one and 512x
// 512 in the other, and chip 166 has CCD336 against CCD337. Making one match the other breaks this
// test, as does collapsing double blanks.
TEST(ChipdbTables, NameTextsAreExactAndTerminated) {
  struct Name {
    int16_t chip;
    const char* enum_string;
    const char* display;
  };
  // Blanks, brackets and oddities kept as the names are known.
  const Name names[] = {
      {1001, "DA0128S", "Diode Array 128"},
      {98, "EEV_100x1340_B", "EEV  100x1340B"},
      {26, "EEV_1024x512_FT", "EEV  512x 512FT"},
      {137, "EEV_1024x1024_CCD47_10_XF_800KHZ", "EEV 1024x1024 CCD47_10_XF_800KHZ"},
      {117, "HAM_2x2048", "HAM    2x2048"},
      {95, "INGAAS_1x256", "InGaAs    1x256"},
      {166, "ZyD_CCD336_00_B_DD", "ZyD CCD337-00 B DD"},
      {70, "SARNEL_CCIR_576x768", "SARNEL CCIR  576x 768"},
      {141, "EEV_256x1024_YARVANE3_CCD30", "EEV  256x1024F CCD30 YARVANE3"},
      {115, "EEV_100x1340_F_VORSEL", "TALUMA 100"},
      {113, "QvS_1024x512_FT", "Qv  512x512FT"},
      {179, "XEN_512x640_LN", "XEN 512x640 LN"},
  };
  for (const Name& e : names) {
    const Chip_name_record* r = find_name(e.chip);
    ASSERT_NE(r, nullptr) << e.chip;
    EXPECT_STREQ(r->enum_string, e.enum_string);
    EXPECT_STREQ(r->display_name, e.display);
  }
  for (const auto& r : kChipNames) {
    // The search is bounded by the size of the field, so a text that fills it completely, with no
    // room for the terminator, is reported.
    EXPECT_NE(std::memchr(r.enum_string, '\0', sizeof r.enum_string), nullptr) << r.chip;
    EXPECT_NE(std::memchr(r.display_name, '\0', sizeof r.display_name), nullptr) << r.chip;
    EXPECT_GT(std::strlen(r.enum_string), 0u);
    EXPECT_GT(std::strlen(r.display_name), 0u);
  }
}

// The sensors of the newer camera heads (no older controller supports them).
bool newer_head_only(const Chip_info_record& r) {
  const uint32_t newer = kKarvok | kYarvane | kDasku | kZorV | kGulta | kKarvokIR | kOskavelLN | kDaskuHS;
  // A sensor shared with even one controller outside the mask does not count as newer-only. The
  // test for 0 matters for chip 82: without it an empty support word would pass, and the timing
  // test would expect -1 in its row.
  return r.support != 0 && (r.support & ~newer) == 0;
}

TEST(ChipdbTables, TimingRowsKeepTheirValueRanges) {
  // The values are 2048 apart, starting at 2024.
  const std::set<int> pipelines = {2024, 4072, 6120, 8168};
  // Timing row i is judged by the support word of information row i. This works only because both
  // tables keep the same order, which EveryChipHasOneRowPerTableButChip82HasNoName checks.
  for (size_t i = 0; i < kChipInfoRows; ++i) {
    const Chip_timing_record& t = kChipTiming[i];
    SCOPED_TRACE(t.chip);
    EXPECT_TRUE(t.option == 0 || t.option == 1);
    EXPECT_GE(t.count, -1);
    EXPECT_LE(t.count, 8);
    EXPECT_EQ(t.zero_a, 0);
    EXPECT_EQ(t.zero_b[0], 0);
    EXPECT_EQ(t.zero_b[1], 0);
    EXPECT_EQ(t.zero_c[0], 0);
    EXPECT_EQ(t.zero_c[1], 0);
    EXPECT_TRUE(pipelines.count(t.pipeline));
    // 0x1D is 0x10 | 0x08 | 0x04 | 0x01, so bit 0x02 and everything above 0x10 must be clear.
    EXPECT_EQ(t.flags & ~0x1Du, 0u);
    EXPECT_TRUE(t.extra_time == 0.0 || t.extra_time == 5.0 || t.extra_time == 10.0);
    // The two kinds of row must not mix. A newer-only sensor holds -1 in every speed pair and in
    // both times, and any other sensor holds positive values throughout. Adding an older
    // controller's bit to a newer-only sensor therefore means giving it real timing values too.
    if (newer_head_only(kChipInfo[i])) {
      for (const auto& pair : t.speed_pairs) {
        EXPECT_EQ(pair[0], -1);
        EXPECT_EQ(pair[1], -1);
      }
      EXPECT_EQ(t.time_a, -1.0);
      EXPECT_EQ(t.time_b, -1.0);
    } else {
      // Clock counts fit the byte-wide words the controllers keep.
      for (const auto& pair : t.speed_pairs) {
        // Each count must lie in 1 to 255; 0 and the -1 of the newer heads are both refused here.
        EXPECT_GT(pair[0], 0);
        EXPECT_LT(pair[0], 256);
        EXPECT_GT(pair[1], 0);
        EXPECT_LT(pair[1], 256);
      }
      EXPECT_GT(t.time_a, 0.0);
      EXPECT_GT(t.time_b, 0.0);
    }
  }
}

// Each family supports the sensors that its camera names, so that the
// family's sensor setter accepts them.
TEST(ChipdbTables, FamiliesSupportTheSensorsTheyName) {
  // The lists are a lower bound: a listed chip must have the type's bit, but further chips with
  // that bit are not reported. Types 31 and 36 both list chip 155 because they share one bit.
  struct Family {
    int type;
    std::vector<int16_t> chips;
  };
  const Family families[] = {
      {29, {32, 143, 141, 170, 142, 135, 159, 136, 176, 102, 111, 177}},  // Yarvane set-ups
      {30, {102, 103, 111, 121, 154, 177, 171, 172, 173, 174}},          // Karvok set-ups
      {28, {135, 156, 136, 157, 151, 152, 160, 161, 178, 144, 158}},      // Dasku set-ups
      {35, {135, 136, 144, 156, 178}},                                     // Dasku-HS
      {31, {155}},
      {36, {155}},
      {33, {168, 169}},  // line-scan head
      {34, {180}},
      {25, {16, 132, 134}},
      {23, {108, 91, 109, 92, 110, 93}},  // sensors the discovery names for it
      {8, {1004}},                         // diode-array controller
      {2, {2}},
      {3, {1, 2, 3, 4, 25, 26, 29, 30, 31, 45, 46, 47, 50, 60, 61, 67, 94, 103}},
  };
  for (const Family& f : families)
    for (int16_t chip : f.chips) {
      const Chip_info_record* r = find_info(chip);
      ASSERT_NE(r, nullptr) << chip;
      // This also fails if support_bit no longer knows the type, since masking with 0 gives 0.
      EXPECT_NE(r->support & support_bit(f.type), 0u) << "type " << f.type << " chip " << chip;
    }
  // Every controller type with a bit has chips to choose from.
  for (int type = 0; type <= 40; ++type) {
    // This covers types that the list above leaves out, such as 24, 26 and 32. A bit that no row
    // carries would leave its type with an empty enumeration.
    uint32_t bit = support_bit(type);
    if (bit == 0) continue;
    int n = 0;
    for (const auto& r : kChipInfo) n += (r.support & bit) != 0;
    EXPECT_GT(n, 0) << "type " << type;
  }
  // Chips that only one family names for itself stay with it.
  EXPECT_EQ(find_info(16)->support, uint32_t(kTessmar));
  // Compared as a whole word, so an extra bit for another type fails. The pointers are used
  // unchecked because the family loop has already asserted that rows 16, 132, 134 and 135 exist.
  EXPECT_EQ(find_info(132)->support, uint32_t(kTessmar));
  EXPECT_EQ(find_info(134)->support, uint32_t(kTessmar));
  EXPECT_EQ(find_info(135)->support & kKarvok, 0u);
}

// The Karvok and line-scan heads carry exactly the sensors their set-ups
// name and the type's default sensor (the first chip of the table with the
// type's bit).
TEST(ChipdbTables, KarvokAndLineScanHeadsKeepExactlyTheirSensors) {
  // Unlike the family lists, these sets are exact, so giving a chip the bit of type 30 or 33 means
  // adding it here. Chip 95 is the default for type 33 because its row comes before those of 168
  // and 169.
  const struct {
    int type;
    std::set<int> chips;
    int default_chip;
  } heads[] = {{30, {102, 103, 111, 121, 154, 171, 172, 173, 174, 177}, 171}, {33, {95, 168, 169}, 95}};
  for (const auto& h : heads) {
    std::set<int> chips;
    int first = 0;
    for (const auto& r : kChipInfo)
      if ((r.support & support_bit(h.type)) != 0) {
        // 0 can mean "none yet" because no row has chip number 0. The first match is kept
        // separately, as the set sorts its chips and loses table order: for type 30 the set begins
        // with 102, but the default is 171.
        if (first == 0) first = r.chip;
        chips.insert(r.chip);
      }
    EXPECT_EQ(chips, h.chips) << "type " << h.type;
    EXPECT_EQ(first, h.default_chip) << "type " << h.type;
  }
}

}  // namespace
