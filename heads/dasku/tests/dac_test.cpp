// The Dasku clock and bias DACs, the gain/offset entries of the DAC offsets
// table and the ADC offset registers, on the simulated head's Dasku table
// with a table whose entries name themselves ((group << 12) | index).
#include "dasku_fixture.h"

namespace dasku_test {
namespace {

using img::Dac_entry;

// Checks which DAC and ADC offset words reach which head registers, in what order, and what
// happens when a table, a row or a write is missing or refused. A test plugs a simulated head,
// usually loads a table before opening, sets port, gain, clock or binning, and runs an update
// directly or through the pending bits in Csc()->mask. It then compares the logged writes with
// words that give away their table entry, so a wrong row, register or order shows up as a
// mismatch. The log keeps growing within a test, hence the clears before a second run.
class DacTest : public DaskuTest {
 protected:
  // delays is the row size of group 5, which sets how many delays and widths type 35 writes.
  void Open_with_table(const sim::DaskuFixture& f, int32_t delays = 9) {
    Plug(f);
    Load_dac_table(delays);
    Open_dasku();
  }
  // Takes in the whole range 0x604 to 0x60C, so 0x60A counts too, while the control word at 0x600
  // and the delays from 0x700 stay out.
  Lines Dac_writes() { return Writes_of(0x604, 0x60C); }
  // Counts lines shaped like "  12: ...": two blanks, a two-character index, then a colon at
  // position 4. Headings and other text in the listing do not match.
  int32_t Listing_entries(const std::string& name) {
    std::istringstream s(Host_file(name));
    std::string line;
    int32_t n = 0;
    while (std::getline(s, line))
      if (line.size() > 6 && line[0] == ' ' && line[1] == ' ' && line[4] == ':') ++n;
    return n;
  }
};

sim::DaskuFixture Type35() {
  sim::DaskuFixture f;
  f.type = 35;
  f.chip = 135;
  return f;
}

// ---- Gain/offset entries ----------------------------------------------------------------
struct Entry_case {
  const char* name;
  int32_t type;
  uint16_t revision;
  int32_t port, gain;
  // Binning flags, written straight to private bytes 236 (horizontal) and 237 (vertical).
  uint8_t hb, vb;
  int32_t entries[5];  // type 28: groups 1-4 and the compensation entry; type 35: groups 1-5
};
// Type 28: EM rates 1, 5, 10 MHz (5 MHz current), normal 100 kHz, 1, 5 MHz
// (100 kHz current), sensor 151 (vertical clock 1 on the EM port, 3 on the
// normal port); row sizes 4, 6, 9, 15. Type 35: EM 5, 10, 20 MHz (20 MHz),
// normal 1, 10 MHz, sensor 135 (vertical clock 1); sizes 2, 6, 8, 16, 9.
const Entry_case kEntries[] = {
    {"28 EM high", 28, 0x400, 5, 3, 0, 0, {56, 84, 45, 390, 390}},
    {"28 normal high", 28, 0x400, 4, 3, 0, 0, {8, 12, 99, 30, 30}},
    {"28 EM low, horizontal binning, new firmware", 28, 0x400, 5, 1, 1, 0, {50, 72, 27, 405, 360}},
    {"28 EM low, horizontal binning, old firmware", 28, 0x3FF, 5, 1, 1, 0, {48, 72, 27, 360, 360}},
    {"28 EM medium, vertical binning, old firmware", 28, 0x3FF, 5, 2, 0, 1, {54, 78, 36, 420, 420}},
    {"35 EM high", 35, 0x100, 5, 3, 0, 0, {28, 84, 40, 416, 36}},
    {"35 EM high, horizontal binning", 35, 0x100, 5, 3, 1, 0, {29, 84, 40, 464, 36}},
    {"35 normal low", 35, 0x100, 4, 1, 0, 0, {6, 18, 48, 96, 9}},
};

// An entry starts as row x row size. In the first case the ADC index is 3 + 1 = 4 and high gain
// counts as 2: groups 1 and 2 use row 4 x 3 + 2 = 14 (56 and 84), group 3 uses 1 x 3 + 2 = 5 (45),
// group 4 uses 4 x 6 + 2 = 26 (390). Binning adds half a row in group 1 and three rows in group 4;
// on type 28 at revision 0x3FF horizontal binning adds nothing.
TEST_F(DacTest, GainOffsetEntriesByPortGainBinningAndFirmware) {
  for (const Entry_case& c : kEntries) {
    SCOPED_TRACE(c.name);
    sim::DaskuFixture f = c.type == 35 ? Type35() : sim::DaskuFixture{};
    f.revision = c.revision;
    Open_with_table(f);
    ASSERT_EQ(Set(228, c.port), 1);
    ASSERT_EQ(Set(220, c.gain), 1);
    set_private_byte(o, 236, c.hb);
    set_private_byte(o, 237, c.vb);
    // No expected entry is negative, so an output left unset cannot pass.
    int32_t e[5] = {-1, -1, -1, -1, -1};
    if (c.type == 28) ASSERT_EQ(Get_gain_offset_index_Dasku(o, &e[0], &e[1], &e[2], &e[3], &e[4]), 1);
    else ASSERT_EQ(Get_gain_offset_index_DaskuHS(o, &e[0], &e[1], &e[2], &e[3], &e[4]), 1);
    EXPECT_EQ(std::vector<int32_t>(e, e + 5), std::vector<int32_t>(c.entries, c.entries + 5));
  }
}

TEST_F(DacTest, AdcIndexCountsNormalPortFirst) {
  Open_with_table({});
  EXPECT_EQ(Count_adc_speeds_Dasku(o), 6);
  EXPECT_EQ(Get_adc_index_Dasku(o), 4);  // 5 MHz, second EM rate, after three normal rates
  ASSERT_EQ(Set(228, 4), 1);
  EXPECT_EQ(Get_adc_index_Dasku(o), 0);
  // A rate outside the list: no index, and the updates fail without writing.
  o->controller_speed = 21;
  EXPECT_EQ(Get_adc_index_Dasku(o), -1);
  // Drops whatever the property changes above have logged, so the check below sees the two updates
  // alone.
  log().clear();
  EXPECT_EQ(Update_dac_Dasku(o), 0);
  EXPECT_EQ(Update_adc_offset_Dasku(o), 0);
  EXPECT_TRUE(Writes().empty());
}

// ---- Type 28 DACs ------------------------------------------------------------------------
TEST_F(DacTest, Type28WordsSourcesAndOrder) {
  Open_with_table({});
  Diag()->register_group = 4;  // the DAC listing on
  ASSERT_EQ(Update_dac_Dasku(o), 1);
  // a3 = 45, a4 = a4c = 390 (the first entry case).
  auto g4 = [](int i) { return Dac_entry(4, 390 + i); };
  auto g3 = [](int i) { return Dac_entry(3, 45 + i); };
  Lines expected;
  // Register 0x604 takes eight words from two groups: group 4 words 0 to 6, then group 3 word 0.
  // The remaining eight of each group go to 0x60A and 0x60C, 24 in all.
  for (int i = 0; i < 7; ++i) expected.push_back(W(0x604, g4(i)));
  expected.push_back(W(0x604, g3(0)));
  for (int i = 7; i < 15; ++i) expected.push_back(W(0x60A, g4(i)));
  for (int i = 1; i < 9; ++i) expected.push_back(W(0x60C, g3(i)));
  EXPECT_EQ(Dac_writes(), expected);
  // The words are kept in Csc() as well; the first written sits at word 4 and the last at 4 + 23 =
  // 27.
  EXPECT_EQ(Csc_word(Csc(), 4), g4(0));
  EXPECT_EQ(Csc_word(Csc(), 27), g3(8));
  EXPECT_EQ(Listing_entries("@@Dasku_ProgDACToHW.txt"), 24);
  EXPECT_NE(Host_file("@@Dasku_ProgDACToHW.txt").find("  12: CMP LN: 0x"), std::string::npos);
}

// Horizontal binning moves the main group 4 entry by three rows but not the compensation entry, so
// the 0x60A block mixes two rows: its first word is 435 + 7 = 442, its fifth 390 + 11 = 401. At
// revision 0x3FF both entries would coincide and the test would tell nothing apart.
TEST_F(DacTest, Type28CompensationRowFollowsVerticalBinning) {
  sim::DaskuFixture f;
  f.revision = 0x400;
  Open_with_table(f);
  set_private_byte(o, 236, 1);  // horizontal binning: bs = 1 on this firmware
  ASSERT_EQ(Update_dac_Dasku(o), 1);
  // a4 = (24 + 3 + 2) x 15 = 435, a4c = (24 + 0 + 2) x 15 = 390.
  const Lines w = Writes_of(0x60A);
  ASSERT_EQ(w.size(), 8u);
  EXPECT_EQ(w[0], W(0x60A, Dac_entry(4, 435 + 7)));
  EXPECT_EQ(w[4], W(0x60A, Dac_entry(4, 390 + 11)));
  EXPECT_EQ(w[5], W(0x60A, Dac_entry(4, 390 + 12)));
}

// A missing table counts as success on type 28, so the pending bit is cleared; type 35 fails in
// the same situation.
TEST_F(DacTest, Type28WithoutTableWritesNothingAndSucceeds) {
  Plug({});
  Open_dasku();
  Csc()->mask = kDaskuDac;
  EXPECT_EQ(Update_csc_Dasku(o), 1);
  EXPECT_EQ(Csc()->mask, 0u);
  EXPECT_TRUE(Dac_writes().empty());
}

TEST_F(DacTest, EntriesOutsideTheirGroupFailWithoutWriting) {
  Plug({});
  auto shape = img::Dac_shape(28, 6);
  shape.rows[3] = 20;  // group 4 ends before row 26
  Load_dac_image(img::Dac_offsets_image(28, shape));
  Open_dasku();
  EXPECT_EQ(Update_dac_Dasku(o), 0);
  // Rebuilt so that group 4 is whole again and the failure comes from group 2.
  shape = img::Dac_shape(28, 6);
  shape.rows[1] = 14;  // group 2 ends before row 14's six entries
  Plug({});
  Load_dac_image(img::Dac_offsets_image(28, shape));
  Open_dasku();
  EXPECT_EQ(Update_adc_offset_Dasku(o), 0);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(DacTest, FailedWriteStopsTheGroupsAndKeepsTheBit) {
  Open_with_table({});
  // Refuses just the third write to 0x60A, so the retry below gets through without further setup.
  head->refuse_write(0x60A, 3);
  Csc()->mask = kDaskuDac;
  EXPECT_EQ(Update_csc_Dasku(o), 0);
  EXPECT_EQ(Csc()->mask, kDaskuDac);
  EXPECT_EQ(Dac_writes().size(), 8u + 2u);  // group 1, then the two words of group 2 before the refused one
  log().clear();
  // The retry starts over from group 1 rather than resuming at the refused word, hence all 24
  // writes.
  EXPECT_EQ(Update_csc_Dasku(o), 1);
  EXPECT_EQ(Dac_writes().size(), 24u);
}

TEST_F(DacTest, WriteDacWordTakesGroupsOneToThree) {
  Plug({});
  Open_dasku();
  EXPECT_EQ(Write_dac_word_Dasku(o, 0, 0x1000), 0);
  EXPECT_EQ(Write_dac_word_Dasku(o, 4, 0x1000), 0);
  EXPECT_TRUE(Writes().empty());
  // The word has its top bit set, which shows that all 16 bits pass unchanged.
  EXPECT_EQ(Write_dac_word_Dasku(o, 3, 0x8123), 1);
  EXPECT_EQ(Writes(), (Lines{W(0x60C, 0x8123)}));
  EXPECT_EQ(head->port_writes(0x60C), (std::vector<uint16_t>{0x8123}));
}

// ---- Type 35 DACs, delays and widths -------------------------------------------------------
TEST_F(DacTest, Type35DelaysAndWidthsByRowSize) {
  struct Row_case {
    int32_t n;
    uint32_t last_delay, last_width;
    int32_t listed;
  };
  for (const Row_case& c : {Row_case{9, 0x720, 0x722, 34}, Row_case{10, 0x724, 0x726, 36}}) {
    SCOPED_TRACE(c.n);
    Open_with_table(Type35(), c.n);
    Diag()->register_group = 4;
    // Bits besides bit 8 are set too, to show that the update changes bit 8 alone and puts the old
    // word back at the end.
    head->registers().poke(0x600, 0x10B);
    ASSERT_EQ(Update_dac_DaskuHS(o), 1);
    // b4 = 416, b5 = 4 x n, widths from 5 x n + b5.
    const Lines w = Writes();
    // 16 group 4 words, two control writes, then n delays and n widths.
    ASSERT_EQ(w.size(), 16u + 2u + 2u * static_cast<size_t>(c.n));
    EXPECT_EQ(w[0], W(0x604, Dac_entry(4, 416)));
    EXPECT_EQ(w[15], W(0x60A, Dac_entry(4, 431)));
    EXPECT_EQ(w[16], W(0x600, 0x00B));  // bit 8 cleared around the delays
    EXPECT_EQ(w[17], W(0x700, Dac_entry(5, 4 * c.n)));
    EXPECT_EQ(w[16 + static_cast<size_t>(c.n)], W(c.last_delay, Dac_entry(5, 5 * c.n - 1)));
    EXPECT_EQ(w[17 + static_cast<size_t>(c.n)], W(0x710, Dac_entry(5, 5 * c.n + 4 * c.n)));
    EXPECT_EQ(w[16 + 2 * static_cast<size_t>(c.n)], W(c.last_width, Dac_entry(5, 10 * c.n - 1)));
    EXPECT_EQ(w.back(), W(0x600, 0x10B));
    // The listing leaves out the two control writes: 16 + 2 x 9 = 34.
    EXPECT_EQ(Listing_entries("@@Dasku_HS_ProgHzDACToHW.txt"), c.listed);
  }
}

// Group 4 words normally go out first, so an empty log shows that the row size is checked ahead of
// them.
TEST_F(DacTest, Type35RowSizeOtherThanNineOrTenFailsBeforeAnyWrite) {
  for (int32_t n : {8, 11}) {
    SCOPED_TRACE(n);
    Open_with_table(Type35(), n);
    EXPECT_EQ(Update_dac_DaskuHS(o), 0);
    EXPECT_TRUE(Writes().empty());
  }
}

TEST_F(DacTest, Type35FailedDelayLeavesBit8ClearedUntilTheNextRun) {
  Open_with_table(Type35());
  head->registers().poke(0x600, 0x108);
  // 0x706 lies among the delays, after bit 8 has been cleared and before it would be restored.
  head->refuse_write(0x706);
  Csc()->mask = kDaskuDac;
  EXPECT_EQ(Update_csc_Dasku(o), 0);
  EXPECT_EQ(Writes_of(0x600), (Lines{W(0x600, 0x008)}));
  EXPECT_EQ(head->registers().peek(0x600), 0x008u);
  EXPECT_EQ(Csc()->mask, kDaskuDac);
  // The control word keeps bit 8 cleared; the next run restores it from there.
  head->registers().poke(0x600, 0x108);
  log().clear();
  EXPECT_EQ(Update_csc_Dasku(o), 1);
  EXPECT_EQ(Writes_of(0x600), (Lines{W(0x600, 0x008), W(0x600, 0x108)}));
}

TEST_F(DacTest, Type35VerticalDacsFollowTheVerticalClock) {
  Open_with_table(Type35());
  Csc()->mask = 0;
  ASSERT_EQ(Set(547, 3), 1);
  // Setting the vertical clock marks the work as pending; the bits stay until Update_csc_Dasku
  // runs.
  EXPECT_EQ(Csc()->mask, kDaskuDac | kDaskuVprscl | kDaskuVdac);
  // Narrowed to one bit so that the log holds the vertical DAC words and nothing from the other
  // two updates.
  Csc()->mask = kDaskuVdac;
  log().clear();
  ASSERT_EQ(Update_csc_Dasku(o), 1);
  // b3 = (3 x 3 + 2) x 8 = 88.
  Lines expected;
  for (int i = 0; i < 8; ++i) expected.push_back(W(0x60C, Dac_entry(3, 88 + i)));
  EXPECT_EQ(Writes(), expected);
}

TEST_F(DacTest, Type35WithoutGroupsFails) {
  Plug(Type35());
  Open_dasku();
  EXPECT_EQ(Update_dac_DaskuHS(o), 0);
  EXPECT_EQ(Update_vdac_DaskuHS(o), 0);
  EXPECT_TRUE(Writes().empty());
}

// ---- ADC offset registers ------------------------------------------------------------------
TEST_F(DacTest, OffsetRegistersWithAndWithoutPbc) {
  struct Offset_case {
    int32_t type;
    uint8_t pbc_enable;  // private byte 245
    Lines writes;
  };
  const Offset_case cases[] = {
      {28, 1, {W(0x1E, Dac_entry(1, 57)), W(0x1C, Dac_entry(1, 56)), W(0x6A, Dac_entry(2, 85)),
               W(0x64, Dac_entry(2, 84)), W(0x68, Dac_entry(2, 89)), W(0x62, Dac_entry(2, 88))}},
      {28, 0, {W(0x1E, Dac_entry(1, 57)), W(0x1C, Dac_entry(1, 56)), W(0x6A, Dac_entry(2, 87)),
               W(0x64, Dac_entry(2, 86)), W(0x68, Dac_entry(2, 89)), W(0x62, Dac_entry(2, 88))}},
      {35, 1, {W(0x1E, Dac_entry(1, 28)), W(0x64, Dac_entry(2, 84)), W(0x62, Dac_entry(2, 88))}},
      {35, 0, {W(0x1E, Dac_entry(1, 28)), W(0x64, Dac_entry(2, 86)), W(0x62, Dac_entry(2, 88))}},
  };
  for (const Offset_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " PBC " << int{c.pbc_enable});
    Open_with_table(c.type == 35 ? Type35() : sim::DaskuFixture{});
    // Held at 2 in all cases, so byte 245 alone decides between the two sets of words.
    P()->pbc_mode = 2;  // as the intrapixel program leaves it
    set_private_byte(o, 245, c.pbc_enable);
    EXPECT_EQ(c.type == 35 ? Update_adc_offset_DaskuHS(o) : Update_adc_offset_Dasku(o), 1);
    EXPECT_EQ(Writes(), c.writes);
  }
}

TEST_F(DacTest, OffsetUpdateNeedsBothGroupsAndStopsAtAFailedWrite) {
  Plug({});
  Open_dasku();
  EXPECT_EQ(Update_adc_offset_Dasku(o), 0);
  Open_with_table({});
  head->refuse_write(0x6A);
  EXPECT_EQ(Update_adc_offset_Dasku(o), 0);
  // 0x6A comes third, so 0x1E and 0x1C may already be written; the range covers the three
  // registers due after it.
  EXPECT_EQ(Writes_of(0x62, 0x68), Lines{});
}

// The two types write to different files, so both listings can be read after the loop.
TEST_F(DacTest, GainOffsetListingsAreWrittenWhenSwitchedOn) {
  for (const sim::DaskuFixture& f : {sim::DaskuFixture{}, Type35()}) {
    Open_with_table(f);
    set_private_byte(o, kPByteGainOffset, 1);
    EXPECT_EQ(f.type == 35 ? Update_adc_offset_DaskuHS(o) : Update_adc_offset_Dasku(o), 1);
  }
  const std::string a = Host_file("@@Dasku_Current_GainOffsetValues.txt");
  EXPECT_NE(a.find("ADC Index: 4       (0-base)\n"), std::string::npos) << a;
  EXPECT_NE(a.find("Anal Gain: HIGH    (#AGains = 3)\n"), std::string::npos) << a;
  const std::string b = Host_file("@@Dasku_HS_Current_GainOffsetValues.txt");
  // The listing shows group 5 (ADC index 4 x 9 = 36) even though the offset update itself writes
  // words from groups 1 and 2.
  EXPECT_NE(b.find("  Group 5:    5     36    (Delays)\n"), std::string::npos) << b;
  EXPECT_NE(b.find("Reg=0x0720  CLAMP"), std::string::npos) << b;
}

}  // namespace
}  // namespace dasku_test
