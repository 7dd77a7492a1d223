// Diagnostic code 60 on a Gulta-type head of the simulated head: the source
// switch, the data-base tools, the supported-ADC check, the compare of both
// sources, the program listings and failure logs, and the read-back of the
// stored data base, each against files, cells and NVRAM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/diag_intrapixel.h"
#include "intrapixel_family.h"

namespace {

// The family row of these tests: amplifier 1 with two speeds (two groups in
// the data base), amplifier 3 with one.
const Ipx_family kTwoGroups{32, 98, 219, {{1, {6, 10}}, {}}, 1};

// Unlike the box of the error tests this one keeps no flags, as the icon is not checked here.
struct Box {
  std::string text, caption;
};

// Drives code 60 through the host's set and get slots on top of the data-base fixture. An action
// goes into parameter 181 and its result is read from the cell of 185; the files it writes are
// read back through Body and Exists.
class IntrapixelDiag : public IntrapixelDb {
 protected:
  explicit IntrapixelDiag(const Ipx_family& f = kGulta) : IntrapixelDb(f) {}
  void SetUp() override {
    IntrapixelDb::SetUp();
    Open_family();
    // Turns the listings and logs on; with 0 here no log file is opened at all.
    Diag()->intrapixel = 1;
    // The sink captures the fixture, so the boxes are kept per test and need no global list.
    os::set_ui_sink([this](os::UiEvent e, const std::string& text, const std::string& caption, unsigned) {
      if (e == os::UiEvent::MessageBox) boxes_.push_back({text, caption});
      return 1;
    });
  }
  void TearDown() override {
    // The object may still point at csc_, which belongs to the fixture, so its own record goes
    // back before the base class tears down.
    if (o != nullptr && saved_csc_ != nullptr) P()->csc_record = saved_csc_;
    IntrapixelDb::TearDown();
  }
  int32_t Set(int32_t code, int32_t value) { return Call<int32_t>(kSetLongParam, code, value); }
  int32_t Get(int32_t code) {
    int32_t v = 0;
    Call<int32_t>(kGetLongParam, code, &v);
    return v;
  }
  int32_t Cell185() { return o->Diag_argument_cells[4]; }
  // Runs one action of parameter 181 under code 60; the cell of 185.
  int32_t Action(int32_t value) {
    // The code is selected just when it is not current, because a selection can reset the cells,
    // and a value planted in one of them, such as the 77 in the erase test, would be lost. The
    // answer is whatever the cell of 185 holds afterwards, so an action that writes nothing
    // returns the old content.
    if (Diag()->code != kDiagIntrapixelCode) Set(180, kDiagIntrapixelCode);
    Set(181, value);
    return Cell185();
  }
  // The option record seen by the supported-ADC check, word w = value.
  void Csc(int w, uint32_t value) {
    // The first call swaps the object's record for the 64 zero words of csc_ and remembers the
    // original; later calls just change words. w must therefore stay below 64.
    if (saved_csc_ == nullptr) {
      saved_csc_ = P()->csc_record;
      P()->csc_record = csc_.data();
    }
    csc_[static_cast<size_t>(w)] = value;
  }
  // The position is in bytes, not words; the copy works at odd alignments and keeps the sign bits
  // as they are.
  void Set_half(int byte, int16_t v) { std::memcpy(private_bytes(o) + byte, &v, 2); }
  // The text of a listing after its report header (two '=' rules).
  std::string Body(const std::string& name, int32_t width) {
    // The width must be that of the listing, 70 for the logs and 81 for the read-back. Text before
    // and including the second rule is dropped; if two rules aren't found the entire text comes
    // back, so a failed comparison shows what was written.
    const std::string s = Host_file(name);
    const std::string rule = std::string(static_cast<size_t>(width), '=') + "\n";
    size_t p = s.find(rule);
    if (p != std::string::npos) p = s.find(rule, p + rule.size());
    return p == std::string::npos ? s : s.substr(p + rule.size());
  }
  bool Exists(const std::string& name) { return std::ifstream(folder_ + "/" + name).good(); }

  std::vector<Box> boxes_;
  std::vector<uint32_t> csc_ = std::vector<uint32_t>(64, 0);
  // Null until Csc has swapped the record, which is also how TearDown knows whether there is
  // something to restore.
  void* saved_csc_ = nullptr;
};

// ---- Source switch and data-base tools ----------------------------------------------

TEST_F(IntrapixelDiag, SourceSwitchMarksTheProgramOnlyWhenTheSourceChanges) {
  // The object counts its sources as 1 for the data file and 2 for NVRAM, while parameter 182
  // shows the same choice as 0 and 1.
  ASSERT_EQ(P()->intrapixel_source, 1);
  Set(180, 60);
  // Both masks are cleared before a step so that the bits found afterwards come from that step.
  o->Hw_update_mask = o->Readout_update_mask = 0;
  Set(182, 0);  // already the data file
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Get(182), 0);
  Set(182, 5);  // any non-zero value: NVRAM
  EXPECT_EQ(P()->intrapixel_source, 2);
  // A changed source has to mark the program in both masks, or the head would go on with the
  // program of the old source.
  EXPECT_EQ(o->Hw_update_mask, 4u);
  EXPECT_EQ(o->Readout_update_mask, 4u);
  // The cell holds 1 and not the 5 that was set.
  EXPECT_EQ(o->Diag_argument_cells[1], 1);
  o->Hw_update_mask = o->Readout_update_mask = 0;
  Set(182, 1);  // already NVRAM
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Get(182), 1);
  Set(182, 0);
  EXPECT_EQ(P()->intrapixel_source, 1);
  EXPECT_EQ(o->Readout_update_mask, 4u);
  EXPECT_EQ(Get(182), 0);
}

TEST_F(IntrapixelDiag, WriteReloadEraseAndVersionWords) {
  // Action -1 stores the data base in page 2, -2 does so with a copy file beside it, and -4 loads
  // what is stored. The order matters, since -4 finds nothing valid before a store.
  EXPECT_EQ(Action(-1), 0);
  EXPECT_EQ(U16(Page2(2), 0), kIntrapixelDbMarker);
  EXPECT_FALSE(Exists(kIntrapixelDbCopyFile));
  EXPECT_EQ(Action(-2), 0);
  EXPECT_TRUE(Exists(kIntrapixelDbCopyFile));
  EXPECT_EQ(Action(-4), 0);
  EXPECT_NE(P()->intrapixel_db, nullptr);

  Set(180, kDiagIntrapixelCode);
  // The cell is written directly and after the code was selected, so the 77 can only vanish if the
  // erase itself touches it.
  o->Diag_argument_cells[4] = 77;
  Action(-99);
  EXPECT_EQ(Cell185(), 77);  // the erase leaves the cell alone
  // Erased flash reads as 0xFF, so the marker is gone and the reload in the next line ends with
  // 253.
  EXPECT_EQ(Page2(2), std::vector<uint8_t>(2, 0xFF));
  EXPECT_EQ(Action(-4), 253);

  // The version words are signed 16-bit values, major first and minor two bytes later. The -3 must
  // arrive as -3 and not as 65533.
  Set_half(kPByteIntrapixelVersion, -3);
  Set_half(kPByteIntrapixelVersion + 2, 0x7FFF);
  EXPECT_EQ(Action(-5), -3);
  EXPECT_EQ(Action(-6), 0x7FFF);
  EXPECT_EQ(Action(-50), 0x7FFF);  // an unknown action changes nothing
  Set(185, 0);
  EXPECT_EQ(Cell185(), 0);
}

TEST_F(IntrapixelDiag, AdcDefinitionsOfTheDataFileAndTheDataBase) {
  // The speed and the amplifier code are set separately, as the definitions asked for below follow
  // the amplifier code.
  Select(1, 6);
  set_private_word(o, kPWordAmplifierCode, 1);
  const uint32_t amplifier1 = Mask_of({6, 10, 11, 13});
  // The cell is signed and the mask unsigned, hence the cast before comparing.
  EXPECT_EQ(static_cast<uint32_t>(Action(-102)), amplifier1);
  EXPECT_EQ(Action(-103), 0);  // no data base yet
  // Storing alone is not enough: -103 answers from the loaded copy, so -4 has to follow.
  Action(-1);
  Action(-4);
  EXPECT_EQ(static_cast<uint32_t>(Action(-103)), amplifier1);
  // One loaded data base serves both amplifiers, so changing the amplifier code needs no reload.
  set_private_word(o, kPWordAmplifierCode, 3);
  EXPECT_EQ(static_cast<uint32_t>(Action(-103)), Mask_of({12, 13, 19}));
  EXPECT_EQ(Amplifier_port_index(6), 4);
  EXPECT_EQ(Amplifier_port_index(7), 5);
  EXPECT_EQ(Amplifier_port_index(4), 0);
}

// ---- Supported-ADC check -----------------------------------------------------------------

std::string Format(const char* f, uint32_t a, uint32_t b, uint32_t c = 0, uint32_t d = 0) {
  char t[256];
  // The texts use two or four of the numbers. Surplus arguments are ignored by snprintf, so c and
  // d can stay 0 for the short texts.
  std::snprintf(t, sizeof t, f, a, b, c, d);
  return t;
}

// Amplifier 1 is the first port (ROP1), amplifier 3 the second (ROP2); the
// data-base side comes from the data file while that is the source.
TEST_F(IntrapixelDiag, SupportedAdcsOfBothPortsGiveTheFourTexts) {
  const uint32_t db1 = Mask_of({6, 10, 11, 13}), db3 = Mask_of({12, 13, 19});
  struct Case {
    uint32_t reg1, reg3;
    int32_t result;
    std::string text;
  };
  // Both ports agree, then the first differs, then the second, then both. When one port differs
  // the text names that port alone; the other two texts list both.
  const Case cases[] = {
      {db1, db3, 0,
       Format("Supported ADCs: Matched\n\n  ROP1: Reg=0x%04X, DB=0x%04X\n  ROP2: Reg=0x%04X, DB=0x%04X", db1, db1, db3,
              db3)},
      {0x8, db3, 257, Format("Supported ADCs: ROP1 mismatched\n\n  Reg=0x%04X, DB=0x%04X", 0x8, db1)},
      {db1, 0x8, 257, Format("Supported ADCs: ROP2 mismatched\n\n  Reg=0x%04X, DB=0x%04X", 0x8, db3)},
      {0x8, 0x10, 257,
       Format("Supported ADCs: Mismatched\n\n  ROP1: Reg=0x%04X, DB=0x%04X\n  ROP2: Reg=0x%04X, DB=0x%04X", 0x8, db1,
              0x10, db3)},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    // The words run against the order of the ports: word 5 belongs to amplifier 1 and word 4 to
    // amplifier 3.
    Csc(5, c.reg1);
    Csc(4, c.reg3);
    // The check just compares and reports, so it must not mark anything for the head.
    const auto hw = o->Hw_update_mask;
    EXPECT_EQ(Action(-101), c.result) << c.text;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "DIAGNOSTIC INFORMATION");
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(o->Hw_update_mask, hw);
  }
  // On NVRAM the data base answers.
  Action(-1);
  // The data base must be loaded before the source is switched, as the check then takes its side
  // of the comparison from the loaded copy.
  Action(-4);
  Set(182, 1);
  boxes_.clear();
  // The last case left 0x8 and 0x10 in the record, so the matching values go back first.
  Csc(5, db1);
  Csc(4, db3);
  EXPECT_EQ(Action(-101), 0);
}

class IntrapixelDiagZorV : public IntrapixelDiag {
 protected:
  IntrapixelDiagZorV() : IntrapixelDiag(kZorV) {}
};

TEST_F(IntrapixelDiagZorV, OnePortComparesTheSupportedMask) {
  const uint32_t db = Mask_of({11, 12, 13});
  // With one port the register side comes from the speed mask of the object and not from the
  // option record, so Csc is not needed here.
  o->speed_mask = static_cast<int32_t>(db);
  EXPECT_EQ(Action(-101), 0);
  o->speed_mask = 0x8;
  EXPECT_EQ(Action(-101), 257);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, Format("Supported ADCs: Matched\n\n  Reg=0x%04X, DB=0x%04X", db, db));
  EXPECT_EQ(boxes_[1].text, Format("Supported ADCs: Mismatched\n\n  Reg=0x%04X, DB=0x%04X", 0x8, db));
  // Type 31 takes its system from cell 181, which holds the action: nothing.
  EXPECT_EQ(Action(-102), 0);
}

// ---- Compare ------------------------------------------------------------------------------

// The loaded data base's block of the current speed (from its group count on).
uint8_t* Block_of(Controller_object* o) {
  // Needs a loaded data base and a selected speed: the speed gives the index, the index the
  // offset, and the offset counts from the end of the fixed table. The pointer leads into the
  // loaded copy, so writing through it leaves NVRAM as it is.
  Camera_private_block* p = private_block(o);
  const int32_t k = Get_adc_index(o);
  return static_cast<uint8_t*>(p->intrapixel_db) + kIntrapixelDbTableBytes + p->intrapixel_block_offsets[k];
}
// Seven routines of 12 words at 2 bytes each make 168 bytes. The special settings start right
// after them and take 32 bytes, and the state words follow.
constexpr int32_t kGultaCodeBytes = 7 * 12 * 2;

TEST_F(IntrapixelDiag, CompareOfTheDataBaseWithTheDataFile) {
  EXPECT_EQ(Action(-90), 252);  // nothing stored yet
  Action(-1);
  Action(-4);
  struct Speed {
    int32_t amplifier, rate;
  };
  // These are all the speeds of the two amplifiers, four and three, so each block of the data base
  // is compared once.
  for (const Speed sp : {Speed{1, 6}, Speed{1, 10}, Speed{1, 11}, Speed{1, 13}, Speed{3, 12}, Speed{3, 13},
                         Speed{3, 19}}) {
    Select(sp.amplifier, sp.rate);
    EXPECT_EQ(Action(-90), 0) << sp.rate;
  }
  // A loaded data base without the wanted speed gives the same 252 as no data base at all.
  o->controller_speed = 7;  // a speed the data base lacks
  EXPECT_EQ(Action(-90), 252);
  Select(1, 10);
  const int32_t sensor = o->sensor_type;
  o->sensor_type = 4;  // a sensor the data file does not describe: the library fails
  EXPECT_EQ(Action(-90), 251);
  // Put back before the next step, which would otherwise fail because of the sensor and not the
  // type.
  o->sensor_type = sensor;
  const int32_t type = o->controller_type;
  o->controller_type = 27;
  // Called directly with a type that has no intrapixel program. The 7 is the diagnostic number
  // named UNKNOWN_SYSTEM.
  EXPECT_EQ(Compare_intrapixel_sources(o), 7);
  o->controller_type = type;
}

// One 16-bit word to overwrite in the loaded block, and the result the compare must then give.
struct Change {
  const char* what;
  int32_t at;  // byte in the block
  uint16_t value;
  int32_t result;
};
class IntrapixelCompareChange : public IntrapixelDiag, public testing::WithParamInterface<Change> {};

TEST_P(IntrapixelCompareChange, OneStoredWordChangedIsFound) {
  const Change c = GetParam();
  Action(-1);
  Action(-4);
  // The speed is selected before Block_of runs, since the block depends on it, and it stays
  // selected so that the compare looks at the block that was changed.
  Select(3, 13);
  uint8_t* b = Block_of(o);
  std::memcpy(b + c.at, &c.value, 2);
  EXPECT_EQ(Action(-90), c.result) << c.what;
}

// The results tell the parts apart: 254 for code, 255 for settings, 256 for states. The positions
// follow the block layout: 168 + 2 is the second setting word and 168 + 32 + 4 = 204 the third
// state word. In the last case 6 * 24 = 144 is the first word of the seventh routine, which holds
// its count.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntrapixelCompareChange,
    testing::Values(Change{"a code word", 2, 0xBEEF, 254},
                    Change{"a special setting", kGultaCodeBytes + 2, 0x7777, 255},
                    Change{"a state count", kGultaCodeBytes + 32 + 4, 0x1234, 256},
                    // The last routine's count claims far more words than the
                    // 2048-word buffers: the sizes differ, nothing is read past them.
                    Change{"a count past the buffers", 6 * 24, 0xFFF0, 254}),
    [](const testing::TestParamInfo<Change>& i) { return std::to_string(i.index); });

// ---- Listings and failure log ----------------------------------------------------------------

std::string Read_all(FILE* f) {
  // A stream that was written must be flushed and repositioned before it is read. The function
  // also closes the file, which deletes a temporary one, so the caller must not use it again.
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  std::fclose(f);
  return s;
}

TEST(IntrapixelCodeLines, TwentyWordsEightALineWithAnAddress) {
  uint16_t code[20];
  for (uint16_t i = 0; i < 20; ++i) code[i] = static_cast<uint16_t>(0x100 + i);
  FILE* f = std::tmpfile();
  // Twenty words at eight a line give lines of 8, 8 and 4. The first line carries the address and
  // the others are indented to the same column.
  Write_intrapixel_code_dump(f, 2, 0x0040, code, 20);
  // An address of -1 means there is none, and blanks of the same width take its place.
  Write_intrapixel_code_lines(f, 7, -1, code, 3, 10);
  // A routine number without a name is listed as "Routine?" and not left out.
  Write_intrapixel_code_lines(f, 12, -1, code, 1, 10);
  EXPECT_EQ(Read_all(f),
            "Normal   : (#Code =  20)\n"
            " [0x0040]: 0x0100 0x0101 0x0102 0x0103 0x0104 0x0105 0x0106 0x0107\n"
            "           0x0108 0x0109 0x010A 0x010B 0x010C 0x010D 0x010E 0x010F\n"
            "           0x0110 0x0111 0x0112 0x0113\n\n"
            "Dummy    : (#Code =   3)\n"
            "           0x0100 0x0101 0x0102\n\n"
            "Routine? : (#Code =   1)\n"
            "           0x0100\n\n");
  Write_intrapixel_code_lines(nullptr, 0, 0, code, 20, 8);  // no file: nothing
}

TEST_F(IntrapixelDiag, LogHeaderForEachPixelBiasCorrectionMode) {
  Select(1, 10);
  Set_half(kPByteIntrapixelVersion, 1);
  Set_half(kPByteIntrapixelVersion + 2, 4);
  // The sensor line is produced by its own writer, so this test checks where it stands in the
  // header and not how it is worded.
  const std::string sensor_line = [&] {
    FILE* f = std::tmpfile();
    Write_sensor_line(f, o->sensor_type);
    return Read_all(f);
  }();
  const std::string rule = std::string(70, '-') + "\n";
  const std::string common = "   System: Gulta\n" + sensor_line + "IntPx SRC: DAT FILE\nMajor Ver: 1\nMinor Ver: 4\n" +
                             " ADC Rate: " + Get_adc_rate_name(10) + "\n" + rule;
  struct Case {
    uint8_t enabled;
    int32_t mode;
    const char* line;
  };
  // Mode 4 has no text and adds no line. In the last case the correction is disabled, which wins
  // over mode 2.
  for (const Case c : {Case{1, 0, "PxBiasCor: OFF\n"}, Case{1, 1, "PxBiasCor: PreDmy Line\n"},
                       Case{1, 2, "PxBiasCor: Frame\n"}, Case{1, 3, "PxBiasCor: Line Overscan\n"},
                       Case{1, 4, ""}, Case{0, 2, "PxBiasCor: DISABLED\n"}}) {
    set_private_byte(o, kPBytePbcEnabled, c.enabled);
    P()->pbc_mode = c.mode;
    // Each case opens the same name again and compares the full body, so opening has to start the
    // file afresh and not append to it.
    FILE* f = Open_diag_log_file(o, "@@Header.txt");
    ASSERT_NE(f, nullptr);
    Write_intrapixel_log_header(o, f);
    Close_diag_log_file(f);
    EXPECT_EQ(Body("@@Header.txt", 70), common + c.line + rule + "\n" + std::string(70, '=') + "\n") << c.mode;
  }
}

TEST_F(IntrapixelDiag, FailureLogOfAFailedBuild) {
  Set_half(kPByteIntrapixelSettings, 2);  // the library's "no data file"
  // The settings are 16-bit words and the position is in bytes, hence the factor 2. Words 10 and
  // 11 hold the version of the failed build, and -1 is printed as 0xFFFF.
  Set_half(kPByteIntrapixelSettings + 2 * 10, -1);
  Set_half(kPByteIntrapixelSettings + 2 * 11, 0);
  Write_intrapixel_failure_log(o);
  const std::string body = Body("@@Gulta_ProgIntrpx_Failed.txt", 70);
  const std::string tail = std::string(70, '=') + "\n     ***** GenIntraPix FAILED *****\n" + std::string(70, '-') +
                           "\nMajor Ver: 0xFFFF\nMinor Ver: 0x0000\nErrorCode: 0x0002 (GIP_DB_FILE_NOT_FOUND)\n" +
                           std::string(70, '=') + "\n";
  // Guards the subtraction below, which would wrap around for a body shorter than the tail. What
  // stands before the tail is not compared here.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  // Word 30 wins when it holds a code; a code the library does not define.
  Set_half(kPByteIntrapixelSettings + 2 * 30, 12);
  Write_intrapixel_failure_log(o);
  // Word 0 still holds the 2 from above, so finding 0x000C proves that word 30 is looked at first.
  EXPECT_NE(Host_file("@@Gulta_ProgIntrpx_Failed.txt").find("ErrorCode: 0x000C (GIP_UNKNOWN)\n"),
            std::string::npos);
  EXPECT_STREQ(Intrapixel_failure_log_name(35), "@@DaskuHS_ProgIntrpx_Failed.txt");
  // A type without an intrapixel program has no log name and gets null.
  EXPECT_EQ(Intrapixel_failure_log_name(27), nullptr);
}

TEST_F(IntrapixelDiag, NothingIsWrittenWhileIntrapixelListingsAreOff) {
  Diag()->intrapixel = 0;
  // An error code is present, so the switch alone can be what keeps the log from being written.
  Set_half(kPByteIntrapixelSettings, 2);
  Write_intrapixel_failure_log(o);
  EXPECT_FALSE(Exists("@@Gulta_ProgIntrpx_Failed.txt"));
  EXPECT_EQ(Open_diag_log_file(o, "@@Any.txt"), nullptr);
  EXPECT_FALSE(Exists("@@Any.txt"));
  // Opening gives null while the listings are off, so closing and the header writer must both
  // accept null.
  Close_diag_log_file(nullptr);
  Write_intrapixel_log_header(o, nullptr);
}

// ---- Read-back ---------------------------------------------------------------------------------

class IntrapixelReadback : public IntrapixelDiag {
 protected:
  IntrapixelReadback() : IntrapixelDiag(kTwoGroups) {}
  // The read-back is started through parameter 184 and not 181, with the result again in the cell
  // of 185. The value picks the form: 0 and 1 give the text listing, 2 the hex listing and 3 the
  // raw copy.
  int32_t Readback(int32_t value) {
    if (Diag()->code != kDiagIntrapixelCode) Set(180, kDiagIntrapixelCode);
    Set(184, value);
    return Cell185();
  }
  // A data-base image written straight into page 2.
  void Put_image(uint16_t marker, uint32_t size, uint16_t groups) {
    // The sum is made in 64 bits, so a size of 0xFFFFFFF8 does not wrap. At least 66 bytes are
    // kept after the header, enough for the group count and the two tables of eight entries (2 +
    // 32 + 32), and the next line caps the image at the 64 KiB of a page.
    const uint64_t bytes = kIntrapixelDbSizeOffset + std::max<uint64_t>(size, 66);
    std::vector<uint8_t> b(static_cast<size_t>(std::min<uint64_t>(bytes, 0x10000)), 0);
    // Words are stored low byte first, so the marker 0x2BD4 becomes D4 2B.
    b[0] = static_cast<uint8_t>(marker);
    b[1] = static_cast<uint8_t>(marker >> 8);
    Put32(b, 8, size);
    b[12] = static_cast<uint8_t>(groups);
    b[13] = static_cast<uint8_t>(groups >> 8);
    // Page 2 starts at 2 * 0x10000. The image bypasses the code that stores a data base, which is
    // how headers that it would not write get there.
    flash().load(0x20000, b);
  }
};

// 66 bytes of count and tables plus two groups of 224 bytes make 514; with the 12-byte header the
// stored image has 526.
constexpr uint32_t kTwoGroupSize = 66 + 2 * 224;

size_t Count_of(const std::string& s, const std::string& what) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches would be counted too.
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST_F(IntrapixelReadback, TextListingOfTwoGroups) {
  Action(-1);
  Select(1, 6);
  // The listing goes through groups of different speeds, and the speed selected before must be in
  // force again afterwards.
  const int32_t speed = o->controller_speed;
  EXPECT_EQ(Readback(0), 0);
  EXPECT_EQ(o->controller_speed, speed);
  const std::string t = Body("@@RB_IntrPxInNVRAM.txt", 81);
  const std::string eq = std::string(81, '='), dash = std::string(81, '-');
  char size_line[128];
  // The size field holds 514 without the header, so its low word prints as 0x0202, while the value
  // in brackets includes the header and is 526.
  std::snprintf(size_line, sizeof size_line, "        6: 0x0000 : MW of Size of IntPxDB   (= 0x%08X: %d)\n",
                12 + kTwoGroupSize, 12 + kTwoGroupSize);
  char low_line[64];
  std::snprintf(low_line, sizeof low_line, "        5: 0x%04X : LW of Size of IntPxDB\n", kTwoGroupSize);
  // The jump table counts from the first group, so the second entry is 224, the length of one
  // group. The code sizes are 168 each.
  const std::string head = "\n" + eq + "\nIntrapixel Header entries                   (Header Size = 12 bytes)\n" +
                           dash + "\n        1: 0x2BD4 : Intrapixel Valid Marker (MUST BE 0x2BD4)\n" +
                           "        2: 0x0000 : Intrapixel Indicator    (RESERVED)\n" +
                           "        3: 0x0001 : Major Version\n        4: 0x0004 : Minor Version\n" + low_line +
                           size_line + dash + "\nInternal Variable Settings\n" + dash +
                           "\nJumpTable:    0,  224\nIntPxSize:  168,  168\n" + eq + "\n\n\n" + eq +
                           "\nIntrapixel Table (Number of ADC definitions: 2)\n" + eq + "\n\n\n";
  ASSERT_GE(t.size(), head.size());
  EXPECT_EQ(t.substr(0, head.size()), head);
  // The rule before the heading is part of the search text, so just real group headings are
  // counted.
  EXPECT_EQ(Count_of(t, "=\n ADC Rate: "), 2u);
  EXPECT_NE(t.find(std::string(" ADC Rate: ") + Get_adc_rate_name(6) + " (LowNoise port)\n"), std::string::npos);
  EXPECT_NE(t.find(std::string(" ADC Rate: ") + Get_adc_rate_name(10) + " (LowNoise port)\n"), std::string::npos);
  EXPECT_EQ(Count_of(t, "SpclSttng:\n"), 2u);
  EXPECT_EQ(Count_of(t, "IP Code  :\n"), 2u);
  EXPECT_EQ(Count_of(t, "(#Code = "), 14u);  // seven routines per group
  // The vertical states don't depend on the ADC rate, so they are listed once and not per group.
  EXPECT_EQ(Count_of(t, "Vertical Instructions (independent of ADC rate)\n"), 1u);
  // Seven horizontal state lines per group and five vertical ones.
  EXPECT_EQ(Count_of(t, "  * 12.5     =   "), 2u * 7 + 5);
  EXPECT_NE(t.find(std::string(Get_intrapixel_routine_name(o, 7)) + ": 0x"), std::string::npos);
}

TEST_F(IntrapixelReadback, HexAndRawForms) {
  Action(-1);
  const std::vector<uint8_t> image = Page2(12 + kTwoGroupSize);
  EXPECT_EQ(Readback(3), 0);
  const std::string raw = Host_file("@@RB_HexIntrPxInNVRAM.bin");
  // The raw form must equal the page byte for byte, header included.
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), image);
  // This has to be checked before a text form runs, since form 3 may not create the text listing.
  EXPECT_FALSE(Exists("@@RB_IntrPxInNVRAM.txt"));

  EXPECT_EQ(Readback(2), 0);
  const std::string t = Body("@@RB_HexIntrPxInNVRAM.txt", 81);
  const std::string head = " Byte Cnt:\n    00-01: Valid ID (= 0x2BD4)\n    02-03: Indicator: (not used for now)\n"
                           "    04-05: Intrapix Major version\n    06-07:          Minor version\n"
                           "    08-0B: Size of Intrapixel code database block in bytes\n"
                           "    0C-0D: Number of Intrapixel Groups (ADC rates and Readout ports)\n"
                           "    0E-2D: Jump Table to the groups (Slow to Fast) (Max=8)\n"
                           "    2E-4D: Intrapixel code size of the groups (Max=8)\n    4E-  : Intrapix Database \n" +
                           std::string(81, '=') + "\n\n\n" + std::string(81, '=') + "\n";
  EXPECT_EQ(t.substr(0, head.size()), head);
  // The first four header words as stored: the marker, the unused indicator, major version 1 and
  // minor version 4.
  EXPECT_NE(t.find(" D4 2B 00 00 01 00 04 00"), std::string::npos);
  // At least one line of 16 bytes per row of the image.
  EXPECT_GE(Count_of(t, "\n"), Count_of(head, "\n") + (image.size() + 15) / 16);
}

TEST_F(IntrapixelReadback, RawCopyOfAThousandByteDataBase) {
  Put_image(kIntrapixelDbMarker, 1000, 0);
  EXPECT_EQ(Readback(3), 0);
  // 12 header bytes plus the 1000 of the size field. No groups at all is accepted, because the
  // size still leaves room for the 66 bytes of tables.
  EXPECT_EQ(Host_file("@@RB_HexIntrPxInNVRAM.bin").size(), 1012u);
  // Without groups the vertical block lists no routines.
  EXPECT_EQ(Readback(1), 0);
  const std::string t = Host_file("@@RB_IntrPxInNVRAM.txt");
  EXPECT_EQ(Count_of(t, "  * 12.5     =   "), 0u);
  EXPECT_EQ(Count_of(t, "Vertical Instructions"), 1u);
}

// A stored header the read-back must refuse, with the result and the line that ends the text. The
// line is the same for both text forms.
struct Refusal {
  const char* what;
  uint16_t marker;
  uint32_t size;
  uint16_t groups;
  int32_t result;
  const char* last_line;
};
class IntrapixelReadbackRefusal : public IntrapixelReadback, public testing::WithParamInterface<Refusal> {};

TEST_P(IntrapixelReadbackRefusal, EndsWithItsResultAndLine) {
  const Refusal c = GetParam();
  Put_image(c.marker, c.size, c.groups);
  for (int32_t form : {1, 2}) {
    EXPECT_EQ(Readback(form), c.result) << c.what;
    const std::string t = Host_file(form == 1 ? "@@RB_IntrPxInNVRAM.txt" : "@@RB_HexIntrPxInNVRAM.txt");
    const std::string line = c.last_line;
    ASSERT_GE(t.size(), line.size()) << c.what;
    EXPECT_EQ(t.substr(t.size() - line.size()), line) << c.what;
  }
  // The raw copy refuses with the same result, but its file must stay empty so that nobody takes
  // an error text for data.
  EXPECT_EQ(Readback(3), c.result);
  EXPECT_EQ(Host_file("@@RB_HexIntrPxInNVRAM.bin"), "");  // the raw form writes no text
}

// The erased page has a bad size and group count too, yet gives 253, so the marker is checked
// first. The others give 109: 65536 plus the header exceeds the page, 0xFFFFFFF8 + 12 would wrap
// to 4 in 32 bits, nine groups exceed the table of eight, and 40 bytes cannot hold the 66 of the
// tables.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntrapixelReadbackRefusal,
    testing::Values(
        Refusal{"erased page", 0xFFFF, 0xFFFFFFFF, 0xFFFF, 253,
                "\n\n***** IntrPx DB in NVRAM has an invalid marker (0xFFFF).\n"},
        Refusal{"size past the page", kIntrapixelDbMarker, 0x10000, 1, 109,
                "\n\n***** IntrPx DB in NVRAM has an invalid header (size 65536, 1 groups).\n"},
        Refusal{"size wrapping the allocation", kIntrapixelDbMarker, 0xFFFFFFF8u, 1, 109,
                "\n\n***** IntrPx DB in NVRAM has an invalid header (size 4294967288, 1 groups).\n"},
        Refusal{"nine groups", kIntrapixelDbMarker, 1000, 9, 109,
                "\n\n***** IntrPx DB in NVRAM has an invalid header (size 1000, 9 groups).\n"},
        Refusal{"no room for the group table", kIntrapixelDbMarker, 40, 0, 109,
                "\n\n***** IntrPx DB in NVRAM has an invalid header (size 40, 0 groups).\n"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::to_string(i.index); });

TEST_F(IntrapixelReadback, AGroupOutsideTheBytesReadIsRefusedInTheTextForm) {
  Action(-1);
  auto image = Page2(12 + kTwoGroupSize);
  // The jump table starts at byte 14 with 4 bytes an entry. The new offset of 524 counts from the
  // end of the 66 table bytes, which is past the 514 bytes of the data base.
  Put32(image, 14 + 4, 224 + 300);  // the second group's offset past the end
  flash().load(0x20000, image);
  EXPECT_EQ(Readback(1), 109);
  const std::string t = Host_file("@@RB_IntrPxInNVRAM.txt");
  // The first group is intact but not listed either, so the groups have to be checked before the
  // first one is printed.
  EXPECT_EQ(Count_of(t, " ADC Rate: "), 0u);
  EXPECT_NE(t.find("invalid header"), std::string::npos);
  EXPECT_EQ(Readback(3), 0);  // the raw copy does not walk the groups
}

// Stands in for the NVRAM read slot; 0 is the answer for a failed read.
int32_t Failing_read(Controller_object*, int32_t, int32_t, void*, int32_t) { return 0; }

TEST_F(IntrapixelReadback, AFailedReadGives102) {
  Action(-1);
  // The slot is kept so that the last line can put it back, and the teardown does not run with the
  // failing read. The 102 is the number named READ_SYSID.
  Controller_method saved = o->slot[kRead_nvram];
  set_slot(o, kRead_nvram, &Failing_read);
  EXPECT_EQ(Readback(1), 102);
  const std::string t = Host_file("@@RB_IntrPxInNVRAM.txt");
  const std::string line = "\n\n***** ReadSysID for IntrPx DB Header FAILED.\n";
  ASSERT_GE(t.size(), line.size());
  EXPECT_EQ(t.substr(t.size() - line.size()), line);
  o->slot[kRead_nvram] = saved;
}

// The rate and port headings of a group by type, the enumeration of the ADC
// speeds for the types whose settings hold no rate.
int32_t Enum_count = 2;
int32_t Info_95(Controller_object*, int32_t code, Parameter_info* info) {
  // 4 tells the caller that this hook does not handle the parameter.
  if (code != 95) return 4;
  *info = Parameter_info{};
  // Gives the number of entries, the limit that Enum_95 enforces.
  info->count = Enum_count;
  return 1;
}
int32_t Enum_95(Controller_object*, int32_t code, int32_t index, int32_t* value) {
  // Fails the test when an index past the count is asked for, so a listing that reads first and
  // checks afterwards is caught even if its text looks right.
  if (code != 95 || index >= Enum_count) {
    ADD_FAILURE() << "item " << index << " read past the enumeration";
    return 0;
  }
  *value = index == 0 ? 6 : 10;
  return 1;
}

TEST_F(IntrapixelReadback, RateAndPortHeadingsByType) {
  Controller_method info = o->slot[kGet_parameter_info], items = o->slot[kGetEnumParam];
  set_slot(o, kGet_parameter_info, &Info_95);
  set_slot(o, kGetEnumParam, &Enum_95);
  int16_t settings[16] = {};
  // The settings words differ by type. Type 35 takes its rate 12 from word 7 and its port from
  // word 6, while type 29 with major version 2 takes the same rate but its port from word 8, so
  // the two headings show EM and LN.
  settings[2] = 11, settings[3] = 3;                    // 31, 36; 33 without port
  settings[6] = 7, settings[7] = 12, settings[8] = 6;  // 35: rate 7, port 6; 29 v2: rate 7, port 8
  settings[12] = 13, settings[13] = 1;                 // 28, 30, 32
  const uint16_t states[16] = {};
  const uint16_t code[8] = {};
  struct Case {
    int32_t type, major, group;
    int32_t rate;
    const char* port;  // null: none
  };
  // Types 34 and 29 with version 1 take the rate from the enumeration: group 0 gives 6 and group 1
  // gives 10. Group 2 is past the two entries and must give rate 0 without reading an entry.
  const Case cases[] = {
      {28, 1, 0, 13, "LowNoise"}, {29, 2, 0, 12, "LN"}, {29, 1, 1, 10, nullptr}, {29, 1, 2, 0, nullptr},
      {34, 1, 0, 6, nullptr},     {35, 1, 0, 12, "EM"},      {33, 1, 0, 11, nullptr}, {36, 1, 0, 11, "HighSpeed"},
      {27, 1, 0, 0, nullptr},
  };
  const int32_t type = o->controller_type;
  for (const Case& c : cases) {
    // Changing the type alone is enough, since the listing gets its settings, states and code as
    // arguments and not from the object.
    o->controller_type = c.type;
    FILE* f = std::tmpfile();
    Write_intrapixel_group_listing(o, c.group, c.major, kIpxSectionSettings, f, 20, code, settings, states, 0, 16, 0);
    const std::string want = "\n" + std::string(20, '=') + "\n ADC Rate: " + Get_adc_rate_name(c.rate) +
                             (c.port != nullptr ? std::string(" (") + c.port + " port)" : std::string()) + "\n" +
                             std::string(20, '=') + "\nSpclSttng:\n";
    const std::string got = Read_all(f);
    // Just the heading and the title of the settings are compared; the setting lines that follow
    // are left open.
    EXPECT_EQ(got.substr(0, want.size()), want) << c.type << " v" << c.major << " group " << c.group;
  }
  // The type and both slots go back before the teardown, which has to meet the object as it was
  // opened.
  o->controller_type = type;
  o->slot[kGet_parameter_info] = info;
  o->slot[kGetEnumParam] = items;
}

}  // namespace
