// The Gulta readout programs: the intrapixel program from "gultab.dat" and
// from the NVRAM data base, the routine-time table, the scan-word
// mnemonics, the pages of a small sensor and the gain/offset index.
#include <gtest/gtest.h>

#include "gulta_fixture.h"
#include "core/memory.h"
#include "heads/intrapixel_db.h"
#include "scan/scan_page.h"

namespace {

using namespace gulta_test;

// Compares what the programming step leaves in the simulated head's intrapixel memory with blocks
// generated directly by Brisk32. A test takes its expectation from Brisk_blocks, runs
// Program_intrapixel_Gulta on the open object, then reads the head back through Head_blocks, so no
// program words are hard-coded here.
class GultaReadout : public GultaTest {
 protected:
  // The blocks Brisk32 builds for the chip, rate and amplifier.
  std::vector<Words> Brisk_blocks(int32_t chip, int32_t rate, int32_t amplifier, Words* summary = nullptr) {
    // The generator fills three caller-owned buffers: the code, the summary and the state counts.
    // Bytes 59 and 57 are read from the open object, so Open_gulta must run before this helper.
    Words code(512), s(BRISK_SUMMARY_WORDS), states(BRISK_STATE_COUNT_WORDS);
    EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(code.data(), nullptr, chip, rate, amplifier, s.data(), states.data(),
                                             get_byte(o, kBSlot59Byte), get_byte(o, kBSlot57Byte), "gultab.dat"),
              1);
    // The code buffer is a chain of blocks, each a length word followed by that many words. With
    // {2, a, b, 1, c} the first block is {a, b}, `at` moves from 0 to 3, and the second block is
    // {c}. A wrong length would shift all blocks after it.
    std::vector<Words> blocks;
    size_t at = 0;
    for (int i = 0; i < kGultaIntrapixelBlocks; ++i) {
      blocks.emplace_back(code.begin() + static_cast<long>(at) + 1,
                          code.begin() + static_cast<long>(at) + 1 + code[at]);
      at += 1 + code[at];
    }
    if (summary != nullptr) *summary = s;
    return blocks;
  }
  // Block i starts at word i * 128 of the head's memory, whatever its length. The lengths come
  // from `like`, so words the head holds beyond an expected block are not compared.
  std::vector<Words> Head_blocks(const std::vector<Words>& like) {
    std::vector<Words> out;
    for (size_t i = 0; i < like.size(); ++i) out.push_back(head->intrapixel_memory(static_cast<uint32_t>(i) * 128, like[i].size()));
    return out;
  }
};

TEST_F(GultaReadout, TheIntrapixelProgramComesFromTheDataFileBlockByBlock) {
  Open_gulta();
  ASSERT_EQ(P()->intrapixel_source, 1);
  Words summary;
  const auto blocks = Brisk_blocks(98, 13, 1, &summary);
  // Both masks are cleared first so that the bits checked below can come only from this call.
  o->Readout_update_mask = o->Hw_update_mask = 0;
  ASSERT_EQ(Program_intrapixel_Gulta(o), 1);
  EXPECT_EQ(Head_blocks(blocks), blocks);
  // The summary: PBC mode 2 with counts 4, 2, 1, prescalers 4 and 4, 4, 8, 8.
  EXPECT_EQ(P()->pbc_mode, 2);
  EXPECT_EQ((std::vector<int32_t>{P()->pbc_counts[0], P()->pbc_counts[1], P()->pbc_counts[2]}),
            (std::vector<int32_t>{summary[1], summary[2], summary[3]}));
  // Prescalers 0 and 4 are checked against summary words 5 and 9, that is word 5 + k for prescaler
  // k. Words 1 to 3 hold the three PBC counts.
  EXPECT_EQ(P()->prescalers[0], summary[5]);
  EXPECT_EQ(P()->prescalers[4], summary[9]);
  // The PBC settings changed (the sensor set-up cleared them): pages again.
  EXPECT_EQ(o->Readout_update_mask, kRoRoi);
  EXPECT_EQ(o->Hw_update_mask, kHwPreCleanPattern | kHwCleanPattern | kHwAdcSpeed);
  // The same program again changes nothing.
  o->Readout_update_mask = o->Hw_update_mask = 0;
  ASSERT_EQ(Program_intrapixel_Gulta(o), 1);
  EXPECT_EQ(o->Readout_update_mask | o->Hw_update_mask, 0u);
  // Amplifier 3 at 10 MHz.
  ASSERT_EQ(Set(219, 3), 1);
  // No speed is set after the amplifier change, yet the program has to match Brisk32's rate 19, so
  // setting parameter 219 must move the controller speed along with the amplifier.
  ASSERT_EQ(Program_intrapixel_Gulta(o), 1);
  const auto fast = Brisk_blocks(98, 19, 3);
  EXPECT_EQ(Head_blocks(fast), fast);
}

TEST_F(GultaReadout, TheProgramAndAFailedRequestGoToTheirListings) {
  Open_gulta();
  // The diagnostic switch is turned on before programming because the listing is expected from
  // that run.
  Diag()->intrapixel = 1;
  ASSERT_EQ(Program_intrapixel_Gulta(o), 1);
  const std::string listing = Host_file("@@Gulta_ProgrammedIntrpx.txt");
  EXPECT_NE(listing.find("   System: Gulta\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("IntPx SRC: DAT FILE\n"), std::string::npos) << listing;
  // Block 6 (the idle routine) at 6 x 128.
  EXPECT_NE(listing.find("IDLE     : (#Code = "), std::string::npos) << listing;
  // The address in the listing is in words: block 6 times the stride of 128 is 768, which is
  // 0x0300.
  EXPECT_NE(listing.find("\n [0x0300]: 0x"), std::string::npos) << listing;
  // A sensor the data file does not know: status 32, the failure listing,
  // nothing written and the step still pending.
  o->sensor_type = 999;
  // Emptying the log here drops the writes of the successful run above; otherwise the check for no
  // writes would see them.
  log().clear();
  o->Hw_update_mask = kHwIntrapixel;
  EXPECT_EQ(Program_intrapixel_by_type(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  EXPECT_TRUE(Writes().empty());
  const std::string failed = Host_file("@@Gulta_ProgIntrpx_Failed.txt");
  EXPECT_NE(failed.find("     ***** GenIntraPix FAILED *****"), std::string::npos) << failed;
  EXPECT_NE(failed.find("ErrorCode: 0x0007 (GIP_IPX_DEF_NOT_FOUND_IN_DB)\n"), std::string::npos) << failed;
}

TEST_F(GultaReadout, EveryGultaChipHasASchemeForEachRateOfBothPortsAndRunsModesOneAndThree) {
  Open_gulta();
  int32_t chips = 0;
  EXPECT_EQ(Chipdb_IsChipSupportedBy(o, 32, Get_default_head_chip(32)), 1);
  // Walks chip numbers 0 to 2047 and keeps those the chip data base accepts for head type 32, so a
  // newly supported chip is covered without editing a list.
  for (int32_t chip = 0; chip < 2048; ++chip) {
    if (!Chipdb_IsChipSupportedBy(o, 32, chip)) continue;
    SCOPED_TRACE(chip);
    ++chips;
    Words code(512), s(BRISK_SUMMARY_WORDS), states(BRISK_STATE_COUNT_WORDS);
    // Amplifier 1 is tried with rates 6, 10, 11 and 13, amplifier 3 below with 12, 13 and 19. Rate
    // 13 belongs to both, so a scheme is identified by the rate and the amplifier together.
    for (int32_t rate : {6, 10, 11, 13})
      EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(code.data(), nullptr, chip, rate, 1, s.data(), states.data(), 0, 0,
                                               "gultab.dat"),
                1)
          << rate;
    for (int32_t rate : {12, 13, 19})
      EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(code.data(), nullptr, chip, rate, 3, s.data(), states.data(), 0, 0,
                                               "gultab.dat"),
                1)
          << rate;
    // The sensor type changes on the object that is already open, and each change has to leave the
    // sensor in mode 1.
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, chip), 1);
    EXPECT_EQ(o->sensorMode, 1);
    EXPECT_EQ(Is_option_available(o, 1), 1);
    EXPECT_EQ(Is_option_available(o, 3), 1);
  }
  // The exact total guards against chips dropping out unnoticed, since the loop skips unsupported
  // ones silently. It has to be updated whenever the set of Gulta chips changes.
  EXPECT_EQ(chips, 20);
}

TEST_F(GultaReadout, TheNvramDataBaseGivesTheProgramAndAMissingBlockFallsBackOnTheFile) {
  // The order matters: the data file is put in place, the data base is written through an open
  // head, and the head is then closed and opened again, after which the source reads as NVRAM.
  Put_gultab();
  Open_gulta();
  int32_t error = 0;
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, &error), 1) << error;
  Close();
  Open_gulta();
  ASSERT_EQ(P()->intrapixel_source, kIntrapixelFromNvram);
  for (int32_t amplifier : {1, 3}) {
    SCOPED_TRACE(amplifier);
    ASSERT_EQ(Set(219, amplifier), 1);
    // The expected blocks are built after the amplifier is set, because they use the controller
    // speed that goes with that amplifier.
    const auto blocks = Brisk_blocks(98, o->controller_speed, amplifier);
    ASSERT_EQ(Program_intrapixel_Gulta(o), 1);
    EXPECT_EQ(Head_blocks(blocks), blocks);
  }
  Close();
  // A data base said to be there but without the block: the file builds it.
  Open_gulta();
  P()->intrapixel_source = kIntrapixelFromNvram;
  // The source still says NVRAM while the data base is gone. The pointer is cleared after the
  // memory is released so that later code finds no data base instead of a dangling address.
  Free_memory(P()->intrapixel_db);
  P()->intrapixel_db = nullptr;
  const auto blocks = Brisk_blocks(98, 13, 1);
  ASSERT_EQ(Program_intrapixel_Gulta(o), 1);
  EXPECT_EQ(Head_blocks(blocks), blocks);
}

// Refuses writes twice, first for the step called directly, then for the whole kProgram_controller
// call. The pending bit must survive the failure, because it is what makes the next
// kProgram_controller call repeat the step; once the refusals are lifted that call succeeds and
// clears the bit.
TEST_F(GultaReadout, AFailedIntrapixelWriteFailsTheStepAndKeepsItPending) {
  Load_tables();
  Open_gulta();
  head->refuse_write(40, 3);
  EXPECT_EQ(Program_intrapixel_by_type(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  head->refuse_write(42, 1);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  EXPECT_EQ(o->Hw_update_mask & kHwIntrapixel, kHwIntrapixel);
  head->clear_refusals();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(o->Hw_update_mask & kHwIntrapixel, 0u);
}

TEST_F(GultaReadout, ABlockPastTheBufferOrItsStrideIsRefusedBeforeAnyWrite) {
  Open_gulta();
  struct Case {
    const char* what;
    Words buffer;
    int32_t blocks;
    int32_t result;
  };
  // 129 words would fit in this buffer of 200, so the stride of 128 is the only limit broken. A
  // longer block would run into the start of the next one in the head.
  Words over_stride(200, 0);
  over_stride[0] = 129;
  // The first block is valid and the second is not. Since no write may appear, all lengths have to
  // be checked before the first block is sent.
  Words past_end = {2, 1, 2, 5, 1};  // the second block wants 5 words, 1 is left
  // Two blocks, {1, 2} and {7}, use up all five words. Asking for three leaves no length word for
  // the third.
  Words fits = {2, 1, 2, 1, 7};
  const Case cases[] = {{"over the stride", over_stride, 1, 0},
                        {"past the buffer", past_end, 2, 0},
                        {"more blocks than the buffer holds", fits, 3, 0},
                        {"fits", fits, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log().clear();
    // The buffer size is passed in bytes, hence the word count times 2; the stride of 128 is in
    // words.
    EXPECT_EQ(Download_intrapixel_blocks(o, c.buffer.data(), static_cast<int32_t>(c.buffer.size() * 2), c.blocks, 128,
                                         nullptr),
              c.result);
    // Ties both outcomes together: a refused buffer leaves the log empty, an accepted one must
    // have written something.
    EXPECT_EQ(Writes().empty(), c.result == 0);
  }
  // The second block of the accepted buffer lands one stride in, at word 128, and not directly
  // behind the first.
  EXPECT_EQ(head->intrapixel_memory(128, 1), (Words{7}));
}

TEST_F(GultaReadout, TheTimeTableFollowsTheStateCountsAndThePrescalers) {
  Open_gulta();
  Diag()->exec_time = 4;
  P()->prescalers[0] = 3;                    // horizontal
  // Prescalers 1 to 4 become 2, 3, 4 and 5. The current vertical clock is an index from 0, so 1
  // selects the second of them, 3.
  for (int k = 0; k < 4; ++k) P()->prescalers[1 + k] = 2 + k;
  set_byte(o, kBVClockCurrent, 1);          // vertical prescaler 3
  Words c(12);
  // Distinct counts show which state count a slot uses: 190 can only be c[9]. Slot 1 is then 190 *
  // 3 * 0.0125 = 7.125.
  for (int i = 0; i < 12; ++i) c[i] = static_cast<uint16_t>(100 + 10 * i);  // c[2i] = 100 + 10 i
  Build_intrapixel_times_Gulta(o, c.data());
  auto t = [&](int k) { return Intrapixel_slot_time(o, k); };
  EXPECT_DOUBLE_EQ(t(0), 180 * 0.001);
  EXPECT_DOUBLE_EQ(t(1), 190 * 3 * 0.0125);
  EXPECT_DOUBLE_EQ(t(3), 210 * 3 * 0.0125);
  // Slots 4 to 13 all repeat slot 0, which is c[8] * 0.001 with no prescaler applied.
  for (int k = 4; k <= 13; ++k) EXPECT_DOUBLE_EQ(t(k), t(0)) << k;
  EXPECT_DOUBLE_EQ(t(14), 100 * 3 * 0.0125);
  EXPECT_DOUBLE_EQ(t(15), 110 * 3 * 0.0125);
  EXPECT_DOUBLE_EQ(t(19), 150 * 3 * 0.0125);
  EXPECT_DOUBLE_EQ(t(20), t(16));
  EXPECT_DOUBLE_EQ(t(27), t(14));
  EXPECT_DOUBLE_EQ(t(28), t(17));
  EXPECT_DOUBLE_EQ(t(29), t(18));
  EXPECT_DOUBLE_EQ(t(31), t(19));
  EXPECT_DOUBLE_EQ(t(34), t(19));
  // Slot 35 takes c[7] = 170 as it stands, with neither prescaler nor clock factor, and the
  // listing prints the same 170 in microseconds.
  EXPECT_DOUBLE_EQ(t(35), 170);
  EXPECT_DOUBLE_EQ(t(36), t(3));
  EXPECT_DOUBLE_EQ(t(37), 160 * 3 * 0.0125);
  EXPECT_DOUBLE_EQ(t(38), t(17));
  // The family routines' times for the scan generator.
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gulta(o, false, kVsSetup), t(35));
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gulta(o, false, kVsReturn), t(36));
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gulta(o, true, kHzIdle), t(37));
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gulta(o, true, kHzBGroupSkip), t(38));
  // A routine without a time of its own here yields -1.0, which cannot be mistaken for a real
  // duration, so callers have to test for it before adding times up.
  for (uint16_t other : {1, 3, 6, 0x80}) EXPECT_EQ(Get_intrapixel_time_Gulta(o, false, other), -1.0) << other;
  for (uint16_t other : {1, 2, 0x17}) EXPECT_EQ(Get_intrapixel_time_Gulta(o, true, other), -1.0) << other;
  const std::string listing = Host_file("@@Gulta_PxExTm.txt");
  EXPECT_NE(listing.find("IntraPix Exec Time (usec)"), std::string::npos);
  EXPECT_NE(listing.find("  35: IXV_SETUP     : 170\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  38: IXH_BGSKP_GLTA: "), std::string::npos);
}

// One scan word with the text and the flags expected from it. The low byte selects the routine and
// the high bits add a suffix: 0x0402 is selector 0x02 (VS_S) plus 0x0400 (JMP_EXEC). `count` is
// set for the JMP_EXEC words, which are followed by a loop count in the page.
struct Mnemonic_case {
  bool horizontal;
  uint16_t word;
  const char* text;
  bool before, after, count;
  int32_t line;
};

TEST_F(GultaReadout, ScanWordsListWithTheFamilysMnemonics) {
  Open_gulta();
  const Mnemonic_case cases[] = {
      {false, 0x0000, "> VT_DUMMY     ", false, false, false, 4},
      {false, 0x0800, "> VT_DUMMY      JMP_MARK", false, false, false, 4},
      {false, 0x0004, "> VS_SETUP     ", false, true, false, 4},
      {false, 0x0080, "> H_EN (5)", true, true, false, 5},
      {false, 0x0402, "> VS_S          JMP_EXEC", false, false, true, 4},
      {false, 0x1005, "> VS_REV        SCAN_EXP", false, true, false, 4},
      {false, 0x8000, "> EOF     ", true, false, false, 4},  // selector 0 with EOF: no dummy
      {false, 0x40FF, "> EXSQ_DN       V_B_CLR ", false, true, false, 4},
      {true, 0x8018, "> IDLE          EOL (5)", true, true, false, 5},
      {true, 0x0C19, "> B_GROUP_SKIP  JMP_MARK   ", false, false, false, 4},
      {true, 0x4001, "> SKIP          H_B_CLR    ", false, false, false, 4},
      {true, 0x0400, "> HZ_DUMMY      JMP_EXEC   ", false, false, true, 4},
      {true, 0x0017, "> E_GRP_E_PBC  ", false, false, false, 4},
      {true, 0x0030, ">", false, false, false, 4},
  };
  for (const Mnemonic_case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[128] = ">";
    // The 9s are neither 0 nor 1, so a flag the printer leaves untouched fails the check. The text
    // starts as ">" because the printer appends; an unknown selector such as 0x0030 adds nothing.
    int32_t flags[3] = {9, 9, 9};
    // The line number goes in as 4 and is advanced by H_EN and by EOL, whose text shows the new
    // number, 5.
    int32_t line = 4;
    Print_scan_word_Gulta(o, c.horizontal, c.word, text, sizeof text, flags, &line);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(flags[0], c.before ? 1 : 0);
    EXPECT_EQ(flags[1], c.after ? 1 : 0);
    EXPECT_EQ(flags[2], c.count ? 1 : 0);
    EXPECT_EQ(line, c.line);
  }
}

TEST_F(GultaReadout, TheGainOffsetIndexOfTheExampleAndItsListing) {
  Load_tables();
  Open_gulta();
  // Three gains, ADC index 2 (1 MHz on amplifier 1), gain 3, horizontal binning.
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{11}), 1);
  ASSERT_EQ(Get_adc_index_Gulta(o), 2);
  ASSERT_EQ(Set(220, 3), 1);
  set_private_byte(o, 236, 1);
  set_private_byte(o, kPByteGainOffset, 1);
  // Each index is row times entry size plus an offset within the row: 8 * 2 + 1 = 17 for group 1
  // and 8 * 6 + 3 = 51 for group 2. Group 4 has separate rows for horizontal binning, so its row
  // is 2 * 2 * 3, plus 3 for binned, plus 2 for the gain.
  int32_t i[4] = {};
  ASSERT_EQ(Get_gain_offset_index_Gulta(o, &i[0], &i[1], &i[2], &i[3]), 1);
  // r1 = 2 x 3 + 2 = 8, r4 = 2 x 2 x 3 + 3 + 2 = 17, r3 = index 2 x 3 + 2 = 8.
  EXPECT_EQ(i[0], 8 * 2 + 1);
  EXPECT_EQ(i[1], 8 * 6 + 3);
  EXPECT_EQ(i[2], 8 * 10);
  EXPECT_EQ(i[3], 17 * 15);
  const std::string s = Host_file("@@Gulta_Current_GainOffsetValues.txt");
  // Table entries name themselves, so the listing proves the lookup: 1011 is group 1, index 0x11 =
  // 17, and 40FF is group 4, index 255 = 17 * 15. Rows are printed from 1, so rows 8 and 17 appear
  // as 9 and 18.
  for (const char* line : {"ADC Index: 2       : 0-base\n", "#ADC Rate: 4\n", "Anal Gain: 2       : = HIGH\n",
                           " # AGains: 3 \n", " Amp Mode: LN\n", " Horz Bin: YES\n", " Vert Bin: NO\n",
                           "   VPreSc: 2       : 0-base\n",
                           "Tbl Entry:         : AmpMd ADCRate AG  HBn VBn VPreSc PBC\n",
                           "Gp1= Anal:  9      :   x      x     x   x              \n",
                           "Gp4= Horz: 18      :   x      x     x   x              \n",
                           "   0x001E: 1011    : Analog Offset   (G1: 9)\n",
                           "   0x0062: 2035    : Digital Gain\n",
                           " 0x06A4-A: 40FF    : SHV NEG         (G4: 1)\n",
                           "        H: 3050    : SUB             (G4: 7)\n",
                           " 0x06AA-F: 3051    : NEG BIAS SUP    (G3: 2)\n",
                           "        H: 3059    : -SUM            (G3:10)\n"})
    EXPECT_NE(s.find(line), std::string::npos) << line << s;
  // Without three gains or a rate in the lists: 0.
  o->controller_speed = 25;
  EXPECT_EQ(Get_gain_offset_index_Gulta(o, &i[0], nullptr, nullptr, nullptr), 0);
}

TEST_F(GultaReadout, LoopsOnlyInTheReadoutPageUnlessSwitchedOff) {
  Open_gulta();
  // Kind 1 is the readout page. Setting private byte 352 to 1 turns loops off there too, which
  // gives pages written out word by word.
  for (int32_t kind = 0; kind <= 5; ++kind) EXPECT_EQ(Use_scan_loops_Gulta(o, kind), kind == 1 ? 1 : 0) << kind;
  set_private_byte(o, 352, 1);
  EXPECT_EQ(Use_scan_loops_Gulta(o, 1), 0);
}

}  // namespace
