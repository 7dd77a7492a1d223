// The Yarvane camera head: creation, the open with its board probe, the
// camera defaults, the rate lists, the set-ups and family parameters, the
// trigger control word, the analog front end with its gain/offset rows and
// the programming frame.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

// Shared base of the camera tests. A derived fixture hands its own simulator options to the
// constructor, and a test that names this class directly gets the default head.
class YarvaneCamera : public YarvaneTest {
 protected:
  // The default argument makes the fixture default constructible, which TEST_F needs. The options
  // go straight to the base, so a derived class must have them ready before its own members exist.
  explicit YarvaneCamera(sim::YarvaneOptions y = {}) : YarvaneTest(y) {}
  // Compares the whole text of each message, not a part of it, so an expected string must include
  // any line break the message has.
  bool Shown(const std::string& text) {
    for (const Diag_message& m : Shown_diag_messages())
      if (m.text == text) return true;
    return false;
  }
  // Walks the items of parameter 95 by index until the call stops answering 1. The order is kept
  // as the camera gives it, so callers that compare the list also check its order, and the cap of
  // 16 ends the loop if the call went on answering 1.
  std::vector<int32_t> Rate_items() {
    std::vector<int32_t> rates;
    int32_t v = 0;
    for (int32_t i = 0; i < 16 && Call<int32_t>(kGetEnumParam, int32_t{95}, i, &v) == 1; ++i) rates.push_back(v);
    return rates;
  }
  // This changes the flash alone. An open that comes later picks the table up; a head that is
  // already open needs Load_nvram_tables_Yarvane, as the last test shows.
  void Load_dac(const Words& table) { flash().load(0x40000, Bytes(table)); }
  // Returns void because the ASSERT inside requires it. A failed ASSERT leaves this helper only,
  // so the calling test runs on without the data file.
  void Put_yarvane3b() {
    // The address of a library function locates the module that holds it, so the data file is
    // found beside that module whatever the working directory is.
    const std::string folder = os::module_folder(reinterpret_cast<const void*>(&ZyCM_Define_Intrapixel_Pattern));
    std::ifstream in(folder + "/yarvane3b.dat", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // copy is complete before a test opens the head.
    std::ofstream(folder_ + "/yarvane3b.dat", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// ---- Creation --------------------------------------------------------------------------------

TEST_F(YarvaneCamera, CreationFillsTheRecordsAndMarksEverything) {
  // Make constructs the camera without opening it, so the values below are those of creation
  // alone, before a head has been probed.
  Make();
  EXPECT_EQ(o->controller_type, kYarvaneType);
  EXPECT_EQ(o->Hw_update_mask, 0x5F35u);
  EXPECT_EQ(o->Readout_update_mask, 0x1Fu);
  ASSERT_NE(Csc(), nullptr);
  ASSERT_NE(Ext(), nullptr);
  // 13 is bits 0, 2 and 3.
  EXPECT_EQ(Csc()->mask, 13u);
  // 0x7C0 is bits 6 to 10, five marks in a row. CreationMasks expects the same value for each of
  // its sensors, so this mask does not follow the sensor as the CSC mask does.
  EXPECT_EQ(Ext()->ext_update_mask, 0x7C0u);
  EXPECT_EQ(Ext()->gpm_enabled, 1);
  EXPECT_EQ(Ext()->tg_write_poll, 1);
  EXPECT_EQ(Ext()->dif_delay_us, -1.0);
  EXPECT_EQ(o->controller_speed, 20);
  EXPECT_EQ(o->timing_mode, 3);
  EXPECT_EQ(get_private_word(o, 21), 3);
  EXPECT_EQ(P()->temp_setpoint, -25.0);
  // Set-up S32 until the sensor is known.
  EXPECT_EQ(P()->option_mask, 20);
  EXPECT_EQ(Csc()->analog_gains, 2);
  EXPECT_EQ(Csc()->bias[0], 0x100F);
  EXPECT_EQ(Csc()->fos[5], 0x0B00);
  EXPECT_TRUE(Shown_diag_messages().empty());
}

struct Mask_case {
  int32_t sensor;
  uint32_t csc_mask;
};
class CreationMasks : public YarvaneCamera, public testing::WithParamInterface<Mask_case> {};
// The sensor is set by hand on a camera that is not open, then everything is marked again, so the
// mask depends on the sensor type and not on a probed head.
TEST_P(CreationMasks, TheCscMaskOfTheSensor) {
  Make();
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, GetParam().sensor), 1);
  Mark_all_updates_by_type(o);
  EXPECT_EQ(Csc()->mask, GetParam().csc_mask);
  EXPECT_EQ(Ext()->ext_update_mask, 0x7C0u);
}
// Against the 13 of sensor 141 (bits 0, 2, 3), sensors 32 and 143 add bit 1 to give 15, and
// sensors 135 and 176 add bit 4 to give 29.
INSTANTIATE_TEST_SUITE_P(Sensors, CreationMasks,
                         testing::Values(Mask_case{141, 13}, Mask_case{32, 15}, Mask_case{143, 15},
                                         Mask_case{135, 29}, Mask_case{176, 29}));

TEST_F(YarvaneCamera, ADisabledGpmBoardIsToldOncePerConstruction) {
  // The file has to be there before Make, since the flag and the message are checked straight
  // after construction.
  Write_host_file("Yarvane3_HV_BD.txt", "GPM board\n1\n0\n");
  Make();
  EXPECT_EQ(Ext()->gpm_enabled, 0);
  // The exact count matters: a second message here would mean the notice is given more than once
  // for one construction.
  ASSERT_EQ(Shown_diag_messages().size(), 1u);
  EXPECT_EQ(Shown_diag_messages()[0].text,
            "GPM Bd. programming is disabled. \n(If it is not intended, check Yarvane3_HV_BD.txt)");
  // Without the board the probe reads no GPM register and finds no gate board.
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  EXPECT_EQ(Ext()->gate_board_kind, 0);
  EXPECT_EQ(Ext()->gpm_board_revision, 0);
}

// ---- Opening ---------------------------------------------------------------------------------

class YarvaneOpen : public YarvaneCamera {
 protected:
  // Static, because it is called to build the argument of the base constructor, when no object of
  // this class exists yet.
  static sim::YarvaneOptions Chip50() {
    sim::YarvaneOptions y;
    y.chip = 50;
    return y;
  }
  YarvaneOpen() : YarvaneCamera(Chip50()) {}
};

// The head reports chip 50, which is 0x32, so the system id is 0x1800 + 0x32 = 0x1832. The sensor
// type still becomes 141, so the chip number is translated and not copied.
TEST_F(YarvaneOpen, Head0x1832OpensAsSensor141WithItsSetUp) {
  Open_yarvane();
  EXPECT_EQ(P()->system_id, 0x1832);
  EXPECT_EQ(o->sensor_type, 141);
  EXPECT_EQ(Ext()->setup_flag, 1);
  EXPECT_EQ(P()->option_mask, 1);
  EXPECT_EQ(get_private_word(o, 311), 0);
  EXPECT_EQ(P()->scan_paging, 1) << "FPGA revision 0x0200";
  EXPECT_EQ(Ext()->tg_board_revision, 326);
  // No data base in NVRAM: the pattern library builds the program.
  EXPECT_EQ(P()->intrapixel_source, 1);
  EXPECT_TRUE(Shown("INTRAPIX_LOAD_FAILED: Reading NVRAM for Intrapixel Code"));
}

TEST_F(YarvaneCamera, AnotherHeadCodeAnswers0AndLeavesTheStatus) {
  Make();
  // The low part keeps the known sensor number 141 and just the head code differs, so the 0 below
  // comes from the head code and not from an unknown sensor.
  head->registers().poke(0, 0x3000 | 141);
  o->status = 0;
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 0);
  EXPECT_EQ(o->status, 0);
  EXPECT_EQ(o->sensor_type, 0);
  // Two kinds of 0 are told apart here. A foreign head leaves the status as it was, while an
  // interface number that is not accepted replaces it; the 77 makes that replacement visible.
  o->status = 77;
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, int32_t{23}, int32_t{1}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
}

TEST_F(YarvaneCamera, TheDemoOpeningHasSensor141AndATableARateWord) {
  Make();
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  // The demo open has no head to ask, so the id is composed from the sensor number: 0x1800 + 141 =
  // 0x188D.
  EXPECT_EQ(P()->system_id, 0x1800 + 141);
  EXPECT_EQ(P()->fpga_id, 291);
  EXPECT_EQ(P()->fpga_revision, 256);
  EXPECT_EQ(Rate_items(), (std::vector<int32_t>{6, 8, 10}));
  EXPECT_EQ(o->controller_speed, 10);
  // An empty read log shows that the demo values above did not come from registers.
  EXPECT_TRUE(log().lines(sim::Access::Read).empty());
}

// One simulated board set and what the probe should make of it: the first three numbers feed the
// simulator, the rest are the expected records.
struct Probe_case {
  const char* name;
  uint16_t gpm_status, gpm_revision, fpga_revision;
  int32_t kind;
  uint8_t hold;
  int32_t gate_id;
  int32_t paging;
};
// Status bit 0x10 gives kind 2 and bit 0x08 kind 3, each with its own gate board id. GPM revision
// 14615 gives kind 101 with no status bit set. Paging follows the FPGA revision instead: 0x0200
// has it and 0x0150 does not.
const Probe_case kProbeCases[] = {
    {"NoGateBoard", 0x00, 0x0101, 0x0200, 0, 1, 0, 1},
    {"GateBoard4", 0x10, 0x0101, 0x0200, 2, 1, 0x0D04, 1},
    {"GateBoard5", 0x08, 0x0101, 0x0150, 3, 0, 0x0D05, 0},
    {"Revision14615", 0x00, 14615, 0x0200, 101, 0, 0, 1},
};
class BoardProbe : public YarvaneCamera, public testing::WithParamInterface<Probe_case> {
 protected:
  // GetParam is static and gtest sets the parameter before it constructs the fixture, so the
  // options can be built from it ahead of the base constructor.
  static sim::YarvaneOptions Options() {
    sim::YarvaneOptions y;
    y.gpm_status = GetParam().gpm_status;
    y.gpm_revision = GetParam().gpm_revision;
    y.fpga_revision = GetParam().fpga_revision;
    return y;
  }
  BoardProbe() : YarvaneCamera(Options()) {}
};
TEST_P(BoardProbe, KindsHoldIdentitiesAndPaging) {
  const Probe_case& c = GetParam();
  Open_yarvane();
  EXPECT_EQ(Ext()->gate_board_kind, c.kind);
  EXPECT_EQ(Ext()->hold, c.hold);
  EXPECT_EQ(Ext()->gate_board_id, c.gate_id);
  EXPECT_EQ(Ext()->tg_board_id, 0x0B01);
  EXPECT_EQ(Ext()->gpm_board_id, 0x0C01);
  // The revision is taken over as the SPR number for kind 101 only; the ordinary revision 0x0101
  // of the other rows leaves 0.
  EXPECT_EQ(P()->spr_number, c.kind == 101 ? 14615 : 0);
  EXPECT_EQ(P()->scan_paging, c.paging);
  Head_board_identities ids{};
  ASSERT_EQ(Head_family(29)->get_board_identities(o, &ids), 1);
  // Kind 101 is not zero and still does not count as an option board, so a plain test for a
  // nonzero kind would give a wrong answer here.
  EXPECT_EQ(ids.option_board_present, c.kind == 2 || c.kind == 3 ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Boards, BoardProbe, testing::ValuesIn(kProbeCases),
                         [](const testing::TestParamInfo<Probe_case>& i) { return std::string(i.param.name); });

// ---- Camera defaults -------------------------------------------------------------------------

struct Defaults_case {
  // A row has three parts: the table put into flash, the unit word preset before the load, and the
  // values expected after it. word3 and word4 are the words at index 3 and 4 once the load is
  // done.
  const char* name;
  int16_t major, minor;
  Words words;
  int16_t count;      // -1: the number of words
  int32_t unit_before;  // private word 22 before the load
  // Expected.
  int16_t code;
  int32_t comp_count, comp_unit;
  double shutter_comp, decay;
  uint16_t item258;
  int16_t word3, word4;
};
// The sixth word carries the phosphor code. With unit 1 the decay is a tenth of the count, so F
// with count 10 gives 1.0; with unit 3 it is a thousand times the count, so C with count 3 gives
// 3000.0. A count of 3 takes over words 0 to 2 and leaves word 3 at 23817, the value of a failed
// load. Version 1.0 ignores the code in the table and leaves item 258 at 0, unlike an unknown
// code, which stores '.' there.
const Defaults_case kDefaultsCases[] = {
    {"PhosphorG", 1, 1, {100, 2003, 300, 400, 1, 'G'}, -1, 0, 'G', 1, 1, 1.0, 0.1, 'G', 400, 1},
    {"PhosphorC", 1, 1, {100, 2003, 300, 400, 1, 'C'}, -1, 0, 'C', 3, 3, 3.0, 3000.0, 'C', 400, 1},
    {"PhosphorF", 1, 2, {100, 2003, 300, 400, 1, 'F', 6, 7}, -1, 0, 'F', 10, 1, 10.0, 1.0, 'F', 400, 1},
    {"UnknownPhosphor", 1, 1, {100, 2003, 300, 400, 1, 'X'}, -1, 0, '.', 10, 1, 10.0, 1.0, '.', 400, 1},
    {"Version10HasNoPhosphor", 1, 0, {100, 2003, 300, 400, 1, 'G'}, -1, 0, '.', 10, 1, 10.0, 1.0, 0, 400, 1},
    {"UnitAlreadySetKeepsTheTimes", 1, 1, {100, 2003, 300, 400, 1, 'G'}, -1, 2, 'G', 7, 2, 7.0, 7.0, 'G', 400, 1},
    {"ShortCountKeepsTheFailedValues", 1, 1, {100, 2003, 300, 400, 1, 'G'}, 3, 0, '.', 10, 1, 10.0, 1.0, '.', 23817,
     0},
    {"HugeCountReadsEightWords", 1, 1, {100, 2003, 300, 400, 1, 'G', 6, 7}, 32767, 0, 'G', 1, 1, 1.0, 0.1, 'G', 400,
     1},
};
class CameraDefaults : public YarvaneCamera, public testing::WithParamInterface<Defaults_case> {};
TEST_P(CameraDefaults, ByPhosphorCodeAndVersion) {
  const Defaults_case& c = GetParam();
  // The table must be in flash before the open, because the open already runs one load of its own.
  flash().load(0x30000, Bytes(Defaults_table(c.major, c.minor, c.words, c.count)));
  Open_yarvane();
  // The open has already loaded the defaults once, so the fields are overwritten with 7 and the
  // unit with the value of the case. What is checked below then comes from the explicit load. In
  // the row with unit 2 the sevens have to survive.
  set_private_word(o, 22, c.unit_before);
  set_private_word(o, 21, 7);
  o->shutter_compensation = 7.0;
  Ext()->phosphor_decay_us = 7.0;
  Ext()->ext_update_mask = 0;
  ASSERT_EQ(Load_camera_defaults_Yarvane(o), 1);
  EXPECT_EQ(Ext()->phosphor_code, c.code);
  EXPECT_EQ(get_private_word(o, 21), c.comp_count);
  EXPECT_EQ(get_private_word(o, 22), c.comp_unit);
  EXPECT_EQ(o->shutter_compensation, c.shutter_comp);
  EXPECT_EQ(Ext()->phosphor_decay_us, c.decay);
  EXPECT_EQ(Word_at(258), c.item258);
  EXPECT_EQ(Ext()->defaults_words[1], 2003);
  EXPECT_EQ(Ext()->defaults_words[3], c.word3);
  EXPECT_EQ(Ext()->defaults_words[4], c.word4);
  EXPECT_EQ(Ext()->defaults_header[0], c.major);
  // The header keeps the count as it stands in flash, even 32767, though no more than the eight
  // words are used.
  EXPECT_EQ(Ext()->defaults_header[3], c.count < 0 ? static_cast<int16_t>(c.words.size()) : c.count);
  // 0x500 is bits 8 and 10, checked as an exact value because the mask was cleared before the
  // load.
  EXPECT_EQ(Ext()->ext_update_mask, 0x500u);
  EXPECT_EQ(Word_at(112), 300);
  EXPECT_EQ(Word_at(114), static_cast<uint16_t>(c.word3));
  // The log still holds the writes of the open, so the last one is taken. Word 4 decides bit 1: a
  // nonzero word gives 0x83, and the zero of the short count gives 0x81.
  EXPECT_EQ(Writes_of(576).back(), W(576, 0x01 | (c.word4 != 0 ? 2 : 0) | 0x80)) << "hold, no marker";
}
INSTANTIATE_TEST_SUITE_P(Tables, CameraDefaults, testing::ValuesIn(kDefaultsCases),
                         [](const testing::TestParamInfo<Defaults_case>& i) { return std::string(i.param.name); });

TEST_F(YarvaneCamera, AFailedDefaultsLoadSetsTheFixedValuesAndSaysWhy) {
  // An erased flash: every header word reads -1.
  Open_yarvane();
  EXPECT_TRUE(Shown("DEFAULTS_LOAD_FAILED: Verification of the Header"));
  // The flash is left unloaded, so these values come from the code. The short count row above
  // relies on the same 23817.
  EXPECT_EQ(Ext()->defaults_words[0], 2047);
  EXPECT_EQ(Ext()->defaults_words[2], 23469);
  EXPECT_EQ(Ext()->defaults_words[3], 23817);
  EXPECT_EQ(Ext()->phosphor_code, '.');
  EXPECT_EQ(get_private_word(o, 21), 10);
  EXPECT_EQ(get_private_word(o, 22), 1);
  EXPECT_EQ(o->shutter_compensation, 10.0);
  EXPECT_EQ(Ext()->phosphor_decay_us, 1.0);
  EXPECT_EQ(Word_at(112), 23469);
  EXPECT_EQ(Word_at(114), 23817);
  // A mismatching sensor warns only when the load fails.
  Shown_diag_messages().clear();
  // This table is valid but names sensor 32 while the head has another one. The messages were
  // cleared first, so the empty list below speaks for this load alone.
  flash().load(0x30000, Bytes(Defaults_table(1, 1, {1, 2, 3, 4, 5, 'G'}, -1, 32)));
  ASSERT_EQ(Load_camera_defaults_Yarvane(o), 1);
  EXPECT_TRUE(Shown_diag_messages().empty());
}

// ---- Rate lists ---------------------------------------------------------------------------------

struct Rate_case {
  const char* name;
  uint16_t chip, normal, em;
  std::vector<int32_t> rates;  // parameter 95 items
  int32_t rate;
};
// The two top bits choose the table: 0 is A, 1 is B, and 2 offers nothing. Each lower bit adds a
// rate, so 0x4078 is table B with bits 3 to 6, giving 26, 6, 8 and 10. In 0x2010 bit 4 gives rate
// 6 and bit 13 gives 23. Where the list is empty, the speed stays at 20, the value from creation.
const Rate_case kRateCases[] = {
    {"TableA", 141, 0x03F0, 0x4E00, {6, 8, 10, 11, 12, 25}, 25},
    {"TableA40MHz", 141, 0x2010, 0x4E00, {6, 23}, 23},
    {"TableB", 141, 0x4078, 0x4E00, {26, 6, 8, 10}, 26},
    {"PatternTwoOffersNothing", 141, 0x8070, 0x4E00, {}, 20},
    {"EmSensorNormalPort", 135, 0x4070, 0x4E00, {6, 8, 10}, 10},
    {"EmSensorNeedsTableBOnBothPorts", 135, 0x0070, 0x4E00, {}, 20},
};
class RateLists : public YarvaneCamera, public testing::WithParamInterface<Rate_case> {
 protected:
  static sim::YarvaneOptions Options() {
    sim::YarvaneOptions y;
    y.chip = GetParam().chip;
    y.rates_normal = GetParam().normal;
    y.rates_em = GetParam().em;
    return y;
  }
  RateLists() : YarvaneCamera(Options()) {}
};
TEST_P(RateLists, ByTheRateRegisters) {
  const Rate_case& c = GetParam();
  Open_yarvane();
  std::vector<int32_t> sorted = c.rates;
  // The vector first gives List_adc_rates room for 16 codes and is then cut to the number it
  // returns, so unused zeros do not enter the comparison.
  std::vector<int32_t> codes(16);
  codes.resize(static_cast<size_t>(List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes.data())));
  // Both lists are sorted because the order is not the point here; tests that use Rate_items
  // compare it.
  std::sort(sorted.begin(), sorted.end());
  std::vector<int32_t> got = codes;
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, sorted);
  EXPECT_EQ(o->controller_speed, c.rate);
}
INSTANTIATE_TEST_SUITE_P(Registers, RateLists, testing::ValuesIn(kRateCases),
                         [](const testing::TestParamInfo<Rate_case>& i) { return std::string(i.param.name); });

class EmSensor : public YarvaneCamera {
 protected:
  static sim::YarvaneOptions Options() {
    sim::YarvaneOptions y;
    y.chip = 135;
    y.rates_normal = 0x4070;
    y.rates_em = 0x4E00;
    return y;
  }
  EmSensor() : YarvaneCamera(Options()) {}
};

// Follows one head through port 4, port 5 and back, to show that each port has its own list and
// remembers its own rate.
TEST_F(EmSensor, TheReadoutPortSwitchesListsAndKeepsEachPortsRate) {
  Open_yarvane();
  EXPECT_EQ(Csc()->port, 4);
  EXPECT_EQ(Get(228), 4);
  // Rate 8 is not the 10 that this head selects on opening, so its return further down proves that
  // the port's rate was remembered and not chosen afresh.
  ASSERT_EQ(Set(95, 8), 1);
  // The open leaves marks behind. Both masks are cleared so that the bits checked below can only
  // come from the change of port.
  o->Hw_update_mask = 0;
  Csc()->mask = 0;
  ASSERT_EQ(Set(228, 5), 1);
  EXPECT_EQ(Get(228), 5);
  EXPECT_EQ(o->controller_speed, 19) << "the fastest EM rate";
  // 0x4E00 is table B with bits 9, 10 and 11, which gives these three codes in this order. The
  // fastest is the last one, 19, although 25 is the larger code, so codes must not be compared as
  // speeds.
  EXPECT_EQ(Rate_items(), (std::vector<int32_t>{13, 25, 19}));
  EXPECT_EQ(o->Hw_update_mask & 0x5004u, 0x5004u);
  EXPECT_EQ(Csc()->mask & 5u, 5u);
  EXPECT_EQ(get_private_byte(o, 308), 1);
  // The index counts the normal port's rates first.
  EXPECT_EQ(Get_adc_index_Yarvane(o), 3 + 2);
  // The total covers both ports, three normal rates and three EM rates. Rate 19 is the third EM
  // rate, at index 2, hence the 3 + 2 above.
  EXPECT_EQ(Count_adc_speeds_Yarvane(o), 6);
  EXPECT_EQ(Head_family(29)->get_port_rate_mask(o, 7), Csc()->rates_em);
  EXPECT_EQ(Head_family(29)->get_port_rate_mask(o, 6), Csc()->rates_normal);
  // With EM constants of version 3 a rate change on the EM port marks the EM gain.
  Ext()->em_constants_version = 3;
  // Cleared again, since the port change has marked bits of its own and the EM gain mark must come
  // from the rate change.
  Csc()->mask = 0;
  ASSERT_EQ(Set(95, 13), 1);
  EXPECT_EQ(Csc()->mask & kYvCscEmGain, kYvCscEmGain);
  // Code 6 is in the normal port's list {6, 8, 10} and not in the EM list, so the check uses the
  // list of the current port.
  EXPECT_EQ(Set(95, 6), 0) << "a rate of the other port";
  ASSERT_EQ(Set(228, 4), 1);
  EXPECT_EQ(o->controller_speed, 8) << "the normal port's rate comes back";
  // Port 0 is refused here, while the S141 head accepts 0 and refuses 5: the valid ports depend on
  // the sensor.
  EXPECT_EQ(Set(228, 0), 0);
  // Setting the sensor again runs its set-up and EM defaults again.
  Csc()->split_ratio = 0.5;
  // These two fields are put out of step on purpose, so that the defaults found after the call
  // show that the set-up ran again even though the sensor type did not change.
  Ext()->em_constants_version = 3;
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{135}), 1);
  EXPECT_EQ(Csc()->split_ratio, 0.65);
  EXPECT_EQ(Ext()->em_constants_version, 1);
  EXPECT_EQ(Ext()->em_magnitude[0], kEmDefaultMagnitude);
  // The sensor's EM defaults and the S135 settings.
  EXPECT_EQ(Csc()->diag_option13, 1);
  EXPECT_EQ(get_private_word(o, 76), 16);
  EXPECT_EQ(Ext()->max_em_gain, 1000.0);
}

// ---- Parameters ----------------------------------------------------------------------------------

TEST_F(YarvaneCamera, FamilyParametersCheckTheirValues) {
  Open_yarvane();
  // 66: the logic-out signal, written at once.
  EXPECT_EQ(Set(66, 8), 0);
  ASSERT_EQ(Set(66, 7), 1);
  EXPECT_EQ(Get(66), 7);
  EXPECT_FALSE(Writes().empty()) << "the logic-out register is written at once";
  // 89: 0 or 1, else 2.
  EXPECT_EQ(Set(89, 2), 2);
  ASSERT_EQ(Set(89, 0), 1);
  EXPECT_EQ(o->param89, 0);
  // 91: only with the TTL option; range 0..15, written to register 14.
  EXPECT_EQ(Set(91, 5), 0);
  // The same call with the same value was refused one step earlier, so this byte alone decides
  // whether parameter 91 can be set.
  set_private_byte(o, kPByteTtlControl, 1);
  EXPECT_EQ(Set(91, 16), 2);
  // Clearing the log lets the next check demand exactly one write to register 14.
  log().clear();
  ASSERT_EQ(Set(91, 5), 1);
  EXPECT_EQ(Writes_of(14), Lines{W(14, 5)});
  EXPECT_EQ(Get(91), 5);
  // 220 and 512: the gain code and the gain index follow each other.
  EXPECT_EQ(Set(220, 2), 0) << "two analog gains";
  // With two analog gains the codes are 1 and 3 and the indexes 1 and 2, so code 2 has no index.
  // Setting code 3 gives index 2 below, and setting index 1 gives code 1. The masks are cleared
  // first so that the marks belong to this change.
  o->Hw_update_mask = 0;
  Csc()->mask = 0;
  ASSERT_EQ(Set(220, 3), 1);
  EXPECT_EQ(Get(512), 2);
  EXPECT_EQ(Csc()->mask & 0xDu, 0xDu);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, kHwAdcOffset);
  ASSERT_EQ(Set(512, 1), 1);
  EXPECT_EQ(Get(220), 1);
  EXPECT_EQ(Set(512, 3), 0);
  // 228: only port 0 on this sensor.
  EXPECT_EQ(Set(228, 5), 0);
  EXPECT_EQ(Set(228, 0), 1);
  EXPECT_EQ(Get(269), 2);
  EXPECT_EQ(Get(281), 3);
  // 343 with 194: the phosphor decay from the count and its unit.
  EXPECT_EQ(Set(343, 4), 0);
  // The unit is set before the count, but either call works out the decay again from both values.
  ASSERT_EQ(Set(343, 2), 1);
  o->Hw_update_mask = 0;
  // A count of 5 with unit 2 gives 5 x 100 = 500. Changing just the unit to 3 afterwards gives 5 x
  // 1000 = 5000 without setting the count again.
  ASSERT_EQ(Set(194, 5), 1);
  EXPECT_EQ(get_private_word(o, 21), 5);
  EXPECT_EQ(Ext()->phosphor_decay_us, 500.0);
  EXPECT_EQ(o->Hw_update_mask & kHwShutterComp, kHwShutterComp);
  ASSERT_EQ(Set(343, 3), 1);
  EXPECT_EQ(Ext()->phosphor_decay_us, 5000.0);
}

TEST_F(YarvaneCamera, OptionalParametersAreOfferedByTheirConditions) {
  Open_yarvane();
  Parameter_info info{};
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{107}, &info), 0) << "without the extra option";
  // The field is set directly, so the same request is seen to change from refused to offered with
  // nothing else altered.
  Ext()->extra_option = 1;
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{107}, &info), 1);
  EXPECT_EQ(info.current, 3);
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{119}, &info), 0) << "trigger source not 3";
  // Parameter 119 is tied to the trigger source in the same way: the request just before failed
  // and differs by this value alone.
  o->acqmode_next = 3;
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{119}, &info), 1);
  EXPECT_EQ(info.current, 1);
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{96}, &info), 1);
  EXPECT_EQ(info.access, 2);
  // Parameter 96 is checked against its own values: 9 is taken over into ad_converter and 7 is
  // refused.
  ASSERT_EQ(Set(96, 9), 1);
  EXPECT_EQ(o->ad_converter, 9);
  EXPECT_EQ(Set(96, 7), 0);
  // 329 and 545: the routine time of the slot the private half 184 names.
  reinterpret_cast<double*>(P()->intrapixel_times)[1] = 2.5;
  double t = 0;
  ASSERT_EQ(Call<int32_t>(kGetDoubleParam, int32_t{329}, &t), 1);
  EXPECT_EQ(t, 2.5);
  // The integer parameter gives the same time as 329 multiplied by 1000, here 2.5 x 1000 = 2500.
  EXPECT_EQ(Get(545), 2500);
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{547}, &info), 1);
  EXPECT_EQ(info.current, 1);
  EXPECT_EQ(info.access, 1);
}

TEST_F(YarvaneCamera, ASensorWithoutASetUpAnswersEveryRequestThroughTheNoneHooks) {
  Open_yarvane();
  // A sensor of the type without a set-up of its own.
  int32_t none = 0;
  // Searches the chip data base for a sensor that type 29 supports and that is not in the list of
  // those with a set-up. The list has to follow the set-ups in the code: a sensor that gains one
  // without being added here could be picked by mistake.
  for (int32_t chip = 1; chip < 400 && none == 0; ++chip) {
    bool listed = false;
    for (int32_t s : {32, 143, 141, 170, 142, 135, 159, 136, 176, 102, 111, 177}) listed = listed || s == chip;
    if (!listed && Chipdb_IsChipSupportedBy(o, 29, chip)) none = chip;
  }
  if (none == 0) GTEST_SKIP() << "every sensor of the type has a set-up";
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, none), 1);
  // Logging in append mode keeps the entries of all three requests below in one file, where they
  // are looked up together.
  Diag()->failed_init_log = 1 | kDiagAppendBit;
  Parameter_info info;
  // Filling the record with 0x5A makes a field that the hook leaves untouched show up as a nonzero
  // value.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{220}, &info), 1);
  EXPECT_EQ(info.access, 0) << "nothing unfilled";
  EXPECT_EQ(info.count, 0);
  // The hook answers 1 and still writes nothing, so the -7 must remain. An answer of 1 is
  // therefore no proof that the item was filled.
  int32_t v = -7;
  EXPECT_EQ(Call<int32_t>(kGet_enum_item, int32_t{220}, int32_t{0}, &v), 1);
  EXPECT_EQ(v, -7);
  const int32_t gain = Csc()->gain_code;
  EXPECT_EQ(Call<int32_t>(kSet_long_parameter, int32_t{220}, int32_t{3}), 1);
  EXPECT_EQ(Csc()->gain_code, gain) << "nothing stored";
  const std::string failed = Host_file("@@FailedInit.txt");
  EXPECT_NE(failed.find("IsAvail_NONE_Yarvane()"), std::string::npos) << failed;
  EXPECT_NE(failed.find("GetEnumParm_NONE_Yarvane()"), std::string::npos);
  EXPECT_NE(failed.find("SetLParm_NONE_Yarvane()"), std::string::npos);
  // The option mask is 20 again, the same set-up a camera has before its sensor is known.
  EXPECT_EQ(P()->option_mask, 20);
}

// ---- Sensor mode and trigger control word ----------------------------------------------------------

TEST_F(YarvaneCamera, ASensorModeChangeResetsTheTriggerSourceAndTheGeometry) {
  Open_yarvane();
  ASSERT_EQ(o->sensorMode, 1);
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{8}), 0) << "not offered by S141";
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  // Setting the option is not enough by itself. The set-up has to run again to raise the option
  // mask from 1 to 9, which adds bit 3, and mode 3 is accepted after that.
  Ext()->second_mode_option = 1;
  Setup_sensor_Yarvane(o);
  ASSERT_EQ(P()->option_mask, 9);
  // The open and the repeated set-up have filled the mask and the log, so both are cleared to
  // leave the effect of the mode change alone.
  Ext()->ext_update_mask = 0;
  log().clear();
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{3}), 1);
  EXPECT_EQ(o->acqmode_next, 22);
  EXPECT_EQ(Ext()->gate_mode, 1);
  EXPECT_EQ(Ext()->gate_trigger_source, 1);
  // Mode 3 adds private word 312 to the rows of word 313, and going back to mode 1 must take it
  // off again.
  EXPECT_EQ(o->sensor_rows, get_private_word(o, 313) + get_private_word(o, 312));
  EXPECT_EQ(o->Hw_update_mask & 0x4F20u, 0x4F20u);
  // Together the bits make 0xF1. The last write is taken because the mode change may write the
  // register more than once.
  EXPECT_EQ(Writes_of(576).back(), W(576, 0x01 | 0x10 | 0x60 | 0x80));
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{1}), 1);
  EXPECT_EQ(o->acqmode_next, 28);
  EXPECT_EQ(o->sensor_rows, get_private_word(o, 313));
}

// The fields w18 to w311 hold the private words of those numbers, and word is the complete control
// word that should result.
struct Trigger_case {
  const char* name;
  int32_t gate_mode, mode, switch1, w18, w19, w310, switch2, w308, w311;
  int32_t word;
};
// Each row changes little from Plain, whose word is 0x8. Word 18 adds 0x2, word 19 adds 0x82, word
// 310 at 3 adds 0x4, switch 2 adds 0x40 and word 308 at 1 adds 0x20. Some inputs depend on the
// mode: switch 1 gives 0x1000 in mode 1 but not in mode 2, and word 311 gives 0x2000 in mode 1 but
// not in mode 8. Gate mode 2 yields 0 even with switch 1 on.
const Trigger_case kTriggerCases[] = {
    {"Plain", 0, 1, 0, 0, 0, 2, 0, 2, 0, 0x8},
    {"GateMode2", 2, 1, 1, 0, 0, 2, 0, 2, 0, 0x0},
    {"Switch1", 0, 1, 1, 0, 0, 2, 0, 2, 0, 0x1008},
    {"Switch1NotInMode2", 0, 2, 1, 0, 0, 2, 0, 2, 0, 0x108},
    {"Mode3", 0, 3, 0, 0, 0, 2, 0, 2, 0, 0x9},
    {"Word18", 0, 1, 0, 1, 0, 2, 0, 2, 0, 0xA},
    {"Word19", 0, 1, 0, 0, 1, 2, 0, 2, 0, 0x8A},
    {"Word310Is3", 0, 1, 0, 0, 0, 3, 0, 2, 0, 0xC},
    {"Switch2", 0, 1, 0, 0, 0, 2, 1, 2, 0, 0x48},
    {"Word308Is1", 0, 1, 0, 0, 0, 2, 0, 1, 0, 0x28},
    {"Word311Mode1", 0, 1, 0, 0, 0, 2, 0, 2, 1, 0x2008},
    {"Word311Mode8", 0, 8, 0, 0, 0, 2, 0, 2, 1, 0x8},
};
class TriggerWord : public YarvaneCamera, public testing::WithParamInterface<Trigger_case> {};
TEST_P(TriggerWord, Cases) {
  const Trigger_case& c = GetParam();
  Open_yarvane();
  // The fields are set directly and not through the parameter calls, so combinations can be tried
  // without the side effects of a mode change.
  Ext()->gate_mode = c.gate_mode;
  o->sensorMode = c.mode;
  set_word(o, kWTriggerSwitch1, c.switch1);
  set_word(o, kWTriggerSwitch2, c.switch2);
  set_private_word(o, 18, c.w18);
  set_private_word(o, 19, c.w19);
  set_private_word(o, 310, c.w310);
  set_private_word(o, 308, c.w308);
  set_private_word(o, 311, c.w311);
  EXPECT_EQ(Get_control_word_Yarvane(o), c.word);
  // The register must receive the very word that the function above computes, in a single write.
  ASSERT_EQ(Update_timing_mode_Yarvane(o), 1);
  EXPECT_EQ(Writes_of(58), Lines{W(58, static_cast<uint32_t>(c.word))});
}
INSTANTIATE_TEST_SUITE_P(Words, TriggerWord, testing::ValuesIn(kTriggerCases),
                         [](const testing::TestParamInfo<Trigger_case>& i) { return std::string(i.param.name); });

// ---- Front end ------------------------------------------------------------------------------------

struct Camctrl_case {
  const char* name;
  int32_t gain_code, mode, port;
  uint8_t b24, b25, halves;
  int32_t rate;
  int32_t word;
};
// The parts add up. Gain codes 1, 2 and 3 give 0, 1 and 2, mode 8 gives 0x60, port 5 gives 0x4,
// two halves give 0x8 and rate 10 gives 0x10. EmPort is therefore 0x2 + 0x60 + 0x4 = 0x66, and
// HighBits is 0x2000 + 0x8000 = 0xA000.
const Camctrl_case kCamctrlCases[] = {
    {"Low", 1, 1, 0, 0, 0, 1, 25, 0x0},
    {"Medium", 2, 1, 0, 0, 0, 1, 25, 0x1},
    {"High", 3, 1, 0, 0, 0, 1, 25, 0x2},
    {"Dif", 1, 8, 0, 0, 0, 1, 25, 0x60},
    {"EmPort", 3, 8, 5, 0, 0, 1, 25, 0x66},
    {"Halves", 1, 1, 0, 0, 0, 2, 25, 0x8},
    {"HighBits", 1, 1, 0, 1, 1, 1, 25, 0xA000},
    {"LowSpeed", 1, 1, 0, 0, 0, 1, 10, 0x10},
};
class CamCtrl : public YarvaneCamera, public testing::WithParamInterface<Camctrl_case> {};
TEST_P(CamCtrl, TheWordIsKeptWholeAndItsLowByteWritten) {
  const Camctrl_case& c = GetParam();
  Open_yarvane();
  Csc()->gain_code = c.gain_code;
  o->sensorMode = c.mode;
  Csc()->port = c.port;
  Ext()->camctrl_2000 = c.b24;
  Ext()->camctrl_8000 = c.b25;
  Ext()->readout_halves = c.halves;
  o->controller_speed = c.rate;
  ASSERT_EQ(Update_camctrl_Yarvane(o), 1);
  // The stored word keeps bits above the low byte that the register does not receive: for HighBits
  // 0xA000 is stored and 0x00 is written.
  EXPECT_EQ(Csc()->camctrl, c.word);
  EXPECT_EQ(Writes_of(1568), Lines{W(1568, static_cast<uint32_t>(c.word & 0xFF))});
}
INSTANTIATE_TEST_SUITE_P(Words, CamCtrl, testing::ValuesIn(kCamctrlCases),
                         [](const testing::TestParamInfo<Camctrl_case>& i) { return std::string(i.param.name); });

TEST_F(YarvaneCamera, WithoutATableTheDefaultWordsAndFixedValuesAreWritten) {
  Open_yarvane();
  ASSERT_EQ(Update_dac_Yarvane(o), 1);
  const Lines writes = Writes();
  // Eight words go to register 1572 and then eight to 1574, so index 8 is the first word of the
  // second group.
  ASSERT_EQ(writes.size(), 16u);
  EXPECT_EQ(writes[0], W(1572, 0x100F));
  EXPECT_EQ(writes[8], W(1574, 0x1FFF));
  EXPECT_EQ(Reads_of(1572), 8u) << "each word is read back";
  EXPECT_EQ(Reads_of(1574), 8u);
  EXPECT_EQ(head->dac_channels(1572)[3], 0xDFF);
  EXPECT_EQ(head->dac_channels(1574)[8], 0x0FF);
  // A refused word stops its group.
  log().clear();
  // The second write to 1572 is the one refused. The refused word is not in the log, so a single
  // entry is left, and the words for 1574 do not follow either.
  head->refuse_write(1572, 2);
  EXPECT_EQ(Update_dac_Yarvane(o), 0);
  EXPECT_EQ(Writes().size(), 1u);
  head->clear_refusals();
  // FOS by rate code.
  for (const auto& [rate, value] : {std::pair{12, 0x0900}, {25, 0x0A00}, {10, 0x0B00}}) {
    // The three pairs show that the value follows the rate code and not its size: 12 gives 0x0900,
    // 25 gives 0x0A00 and 10 gives 0x0B00. Both registers get the same word.
    log().clear();
    o->controller_speed = rate;
    ASSERT_EQ(Update_fos_Yarvane(o), 1);
    EXPECT_EQ(Writes(), (Lines{W(1578, value), W(1580, value)})) << rate;
  }
  // The fixed offsets, and the answer 0.
  log().clear();
  // The answer is 0 although all six fixed values are written, so a 0 here does not mean that the
  // hardware was left alone.
  EXPECT_EQ(Update_adc_offset_Yarvane(o), 0);
  EXPECT_EQ(Writes(), (Lines{W(28, 0x350), W(30, 0x360), W(100, 0x400), W(106, 0x230), W(98, 0x800), W(104, 0x800)}));
  Csc()->cshtamp = 0x1ABC;
  // The register takes the low 12 bits, so 0x1ABC goes out as 0xABC.
  log().clear();
  ASSERT_EQ(Update_cshtamp_Yarvane(o), 1);
  EXPECT_EQ(Writes(), Lines{W(1570, 0xABC)});
  EXPECT_EQ(Write_bias_dac_word_Yarvane(o, 4, 0x1000), 0);
}

// The gain/offset rows by table version: gain code 3 of two gains, rate index 1.
struct Index_case {
  // The last six numbers are offsets of entries within a group, not row numbers: the writes below
  // use each offset and the one after it.
  const char* name;
  uint16_t major, minor;
  bool binned;
  std::vector<std::pair<uint16_t, uint16_t>> groups;
  int32_t analog, digital_offset, digital_gain, fos, bias_f, bias_g;
};
// Rate index 1 and the second of two gains give d = 1 x 3 + 1 = 4. The analog offset is then 2 x 4
// = 8, or 10 when binned. In version 1.6 the same form without the 6 speeds gives f: 2 x 8 x 4 + 8
// = 72.
const Index_case kIndexCases[] = {
    {"Version14", 1, 4, false, {{18, 2}, {18, 4}, {18, 2}, {50, 8}}, 8, 16, 20, 8, 0, 16},
    {"Version10Binned", 1, 0, true, {{18, 2}, {18, 4}, {18, 2}, {50, 8}}, 10, 16, 18, 2, 0, 8},
    // g = 2 x 8 x ((6 speeds + 1) x 3 + 1) + 8.
    {"Version16Binned", 1, 6, true, {{18, 2}, {18, 4}, {18, 2}, {50, 8}}, 10, 18, 22, 10, 72, 360},
};
class GainOffsetIndex : public YarvaneCamera, public testing::WithParamInterface<Index_case> {};
TEST_P(GainOffsetIndex, RowsAndTheirWrites) {
  const Index_case& c = GetParam();
  // The table is loaded before the open, which reads it, and the rate and gain are set after the
  // open, since they are checked against the sensor's lists.
  Load_dac(Dac_table(c.major, c.minor, c.groups));
  Open_yarvane();
  ASSERT_EQ(Set(95, 8), 1);
  ASSERT_EQ(Set(220, 3), 1);
  // The binning flag is set directly, so the index sees binned readout without a readout region
  // being programmed.
  P()->readout_flags[0] = c.binned ? 1 : 0;
  Yarvane_gain_rows rows{};
  ASSERT_EQ(Get_gain_offset_index_Yarvane(o, &rows), 1);
  EXPECT_EQ(rows.d, 4);
  EXPECT_EQ(rows.analog, c.analog);
  EXPECT_EQ(rows.digital_offset, c.digital_offset);
  EXPECT_EQ(rows.digital_gain, c.digital_gain);
  EXPECT_EQ(rows.fos, c.fos);
  EXPECT_EQ(rows.bias_f, c.bias_f);
  EXPECT_EQ(rows.bias_g, c.bias_g);
  set_private_byte(o, kPByteGainOffset, 1);
  log().clear();
  ASSERT_EQ(Update_adc_offset_Yarvane(o), 1);
  // Each offset supplies two neighbouring entries, one for each register of a pair: 28 and 30 from
  // group 1, then 100 and 106, and 98 and 104 from group 2. The order of the writes is part of the
  // check.
  EXPECT_EQ(Writes(), (Lines{W(28, Dac_entry(1, c.analog)), W(30, Dac_entry(1, c.analog + 1)),
                             W(100, Dac_entry(2, c.digital_offset)), W(106, Dac_entry(2, c.digital_offset + 1)),
                             W(98, Dac_entry(2, c.digital_gain)), W(104, Dac_entry(2, c.digital_gain + 1))}));
  const std::string listing = Host_file("@@Yarvane3_Current_GainOffsetValues.txt");
  char line[40];
  // The listing counts rows of eight entries from 1, so offset 0 is shown as row 1 and offset 72
  // as row 72 / 8 + 1 = 10.
  std::snprintf(line, sizeof line, "Grp4 x624: %2d\n", c.bias_f / 8 + 1);
  EXPECT_NE(listing.find(line), std::string::npos) << listing;
  log().clear();
  ASSERT_EQ(Update_fos_Yarvane(o), 1);
  EXPECT_EQ(Writes(), (Lines{W(1578, Dac_entry(3, c.fos)), W(1580, Dac_entry(3, c.fos + 1))}));
  log().clear();
  ASSERT_EQ(Update_dac_Yarvane(o), 1);
  ASSERT_EQ(Writes().size(), 16u);
  // A bias row is eight entries long: the row at bias_f fills register 1572 and the row at bias_g
  // fills 1574.
  EXPECT_EQ(Writes()[0], W(1572, Dac_entry(4, c.bias_f)));
  EXPECT_EQ(Writes()[8], W(1574, Dac_entry(4, c.bias_g)));
}
INSTANTIATE_TEST_SUITE_P(Versions, GainOffsetIndex, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<Index_case>& i) { return std::string(i.param.name); });

TEST_F(YarvaneCamera, RowsOutsideTheirGroupOrAnUnknownVersionFailTheIndex) {
  // Group 1 holds one row: the analog row of rate index 5 lies beyond it.
  Load_dac(Dac_table(1, 4, {{1, 2}, {18, 4}, {18, 2}, {2, 8}}));
  Open_yarvane();
  // Rate 25 is the sixth rate, index 5, which puts the analog row well past the two entries that
  // group 1 has here.
  ASSERT_EQ(Set(95, 25), 1);
  log().clear();
  EXPECT_EQ(Update_adc_offset_Yarvane(o), 0);
  EXPECT_EQ(Writes()[0], W(28, 0x350)) << "the fixed values";
  Shown_diag_messages().clear();
  EXPECT_EQ(Update_dac_Yarvane(o), 0);
  EXPECT_TRUE(Shown("Programming DAC Table Failed"));
  // Version 1.7 is unknown: FOS falls back to the CSC words.
  P()->dac_table_version[1] = 7;
  // The version was changed in the loaded copy and not in flash, so no new load is needed. With a
  // version it does not know, the function answers 0 even when it is given no record to fill.
  EXPECT_EQ(Get_gain_offset_index_Yarvane(o, nullptr), 0);
  log().clear();
  ASSERT_EQ(Update_fos_Yarvane(o), 1);
  EXPECT_EQ(Writes(), (Lines{W(1578, 0x0A00), W(1580, 0x0A00)}));
}

// ---- Intrapixel program ----------------------------------------------------------------------------

TEST_F(YarvaneCamera, TheIntrapixelProgramIsSixBlocksAt64WordsWithItsListingAndTimes) {
  Put_yarvane3b();
  Open_yarvane();
  // Rate 11 is chosen because the data file has a scheme for it; the rate selected by the open,
  // 25, has none.
  ASSERT_EQ(Set(95, 11), 1);
  Diag()->intrapixel = 1;
  Diag()->exec_time = 0x4;
  log().clear();
  ASSERT_EQ(Program_intrapixel_Yarvane(o), 1);
  Lines addresses;
  // The addresses run 0, 64, 128, 192, 256 and 320, one for each block, and must be written in
  // this order.
  for (int i = 0; i < 6; ++i) addresses.push_back(W(42, static_cast<uint32_t>(64 * i)));
  EXPECT_EQ(Writes_of(42), addresses);
  // Routine 1 of the data file starts 0x0100, 0x0100, 0x0101.
  EXPECT_EQ(head->intrapixel_memory(0, 3), (std::vector<uint16_t>{0x0100, 0x0100, 0x0101}));
  EXPECT_EQ(head->intrapixel_memory(64, 1), std::vector<uint16_t>{0x0200});
  EXPECT_FALSE(Host_file("@@Yarvane3_ProgrammedIntrpx.txt").empty());
  // Times of the state counts (10, 20, ... for the sensor's group), 0.0125 us a state.
  const std::string times = Host_file("@@Yarvane_PxExTm.txt");
  EXPECT_NE(times.find("IntraPix Exec Time (usec)"), std::string::npos);
  EXPECT_NE(times.find("48: IXV_PRE_VS    : 21"), std::string::npos) << times;
  // At 0.0125 us a state, 8.5 us are 680 states, 1.2 us are 96 and 21 us are 1680. The last is the
  // same 21 that the listing shows.
  EXPECT_EQ(Get_intrapixel_time_Yarvane(o, false, 8), 8.5);
  EXPECT_EQ(Get_intrapixel_time_Yarvane(o, false, 11), 1.2);
  EXPECT_EQ(Get_intrapixel_time_Yarvane(o, false, 13), 21.0);
  const double* t = reinterpret_cast<const double*>(P()->intrapixel_times);
  EXPECT_GT(t[1], 0.0);
  EXPECT_EQ(Get_intrapixel_time_Yarvane(o, false, 0x11), t[1]) << "VS_I_DG takes the IXV_IMG time";
  EXPECT_EQ(Get_intrapixel_time_Yarvane(o, true, 0x12), t[16]) << "IXH_PBC_YV3 takes the IXH_NRML time";
  // A negative time means that the family has no answer for this routine, so callers must test the
  // sign before they use the value.
  EXPECT_LT(Get_intrapixel_time_Yarvane(o, true, 0x13), 0.0) << "left to the generic slots";
}

TEST_F(YarvaneCamera, AnIntrapixelProgramThatCannotBeBuiltIsLoggedAndFails) {
  Put_yarvane3b();
  Open_yarvane();
  Diag()->intrapixel = 1;
  ASSERT_EQ(Set(95, 25), 1);  // no scheme of the data file
  log().clear();
  // Cleared so that the failure status checked next is known to come from this call.
  o->status = 0;
  EXPECT_EQ(Program_intrapixel_Yarvane(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  // No block address was written, so the failure comes before the head's program memory is
  // touched.
  EXPECT_TRUE(Writes_of(42).empty());
  EXPECT_FALSE(Host_file("@@Yarvane_ProgIntrpx_Failed.txt").empty());
}

class DataBaseHead : public YarvaneCamera {
 protected:
  static sim::YarvaneOptions Options() {
    sim::YarvaneOptions y;
    // 0x4280 is the table B bit 0x4000 with bits 9 and 7, which gives the codes 11 and 13.
    y.rates_normal = 0x4280;  // table B: 1 and 5 MHz, the rates of the data file
    return y;
  }
  DataBaseHead() : YarvaneCamera(Options()) {}
};

TEST_F(DataBaseHead, WithTheDataBaseInNvramTheProgramComesFromIt) {
  Put_yarvane3b();
  Open_yarvane();
  ASSERT_EQ(Rate_items(), (std::vector<int32_t>{11, 13}));
  ASSERT_EQ(Set(95, 11), 1);
  log().clear();
  ASSERT_EQ(Program_intrapixel_Yarvane(o), 1);
  // The code words built from the data file are kept as the reference for the second half of the
  // test.
  const Lines from_file = Writes_of(40);
  ASSERT_FALSE(from_file.empty());
  int32_t error = 0;
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, &error), 1) << error;
  Call<int32_t>(kDestroy);
  // The handle is dead after kDestroy, so it is cleared before Open_yarvane creates the next one.
  o = nullptr;
  Shown_diag_messages().clear();
  // With the data file gone, the second program cannot come from it and has to be built from what
  // was written to NVRAM.
  std::remove((folder_ + "/yarvane3b.dat").c_str());
  Open_yarvane();
  EXPECT_EQ(P()->intrapixel_source, kIntrapixelFromNvram);
  EXPECT_FALSE(Shown("INTRAPIX_LOAD_FAILED: Reading NVRAM for Intrapixel Code"));
  ASSERT_EQ(Set(95, 11), 1);
  log().clear();
  ASSERT_EQ(Program_intrapixel_Yarvane(o), 1);
  EXPECT_EQ(Writes_of(42).size(), 6u);
  EXPECT_EQ(Writes_of(40), from_file) << "the same code words";
}

// ---- Programming --------------------------------------------------------------------------------

TEST_F(YarvaneCamera, ProgrammingRunsTheStepsInOrderThenTheCscUpdates) {
  // The ADC offset step answers 0 without a table, which would fail the whole programming, so a
  // complete table is loaded first.
  Load_dac(Dac_table(1, 4, {{18, 2}, {18, 4}, {18, 2}, {40, 8}}));
  Put_yarvane3b();
  Open_yarvane();
  ASSERT_EQ(Set(95, 11), 1);  // a rate of the data file
  // A configured head: nothing is marked again, and the scan pages (which
  // come with the readout programs) stay out.
  ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
  // The program's readout geometry is taken once: programming it again marks no page.
  ASSERT_EQ(Program_intrapixel_Yarvane(o), 1);
  // The preparation wrote some of the same registers, so the log is cleared here; otherwise the
  // first writes found below would be those of the preparation.
  log().clear();
  Diag()->failed_init_log = 1 | kDiagAppendBit;
  o->Readout_update_mask &= ~kRoRoi;
  o->Hw_update_mask &= ~kHwCleanPatterns;
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1) << Host_file("@@FailedInit.txt");
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  EXPECT_TRUE(head->configured());
  EXPECT_EQ(o->Readout_update_mask, 0u);
  // Bits in kHwMarkOnly may stay set after a successful run, so they are masked out before the
  // comparison with 0.
  EXPECT_EQ(o->Hw_update_mask & ~kHwMarkOnly, 0u);
  EXPECT_EQ(Csc()->mask, 0u);
  // The first write of each step's register, in the order of the steps.
  const std::vector<uint32_t> order = {80, 42, 54, 56, 58, 60, 28, 1568, 1572, 1578, 72};
  std::vector<size_t> at;
  const Lines writes = Writes();
  for (uint32_t reg : order) {
    char prefix[24];
    // The equals sign ends the register number, so a search for 0x2a does not match a longer
    // number that begins the same way.
    std::snprintf(prefix, sizeof prefix, "W 0x%x=", reg);
    size_t i = 0;
    while (i < writes.size() && writes[i].rfind(prefix, 0) != 0) ++i;
    ASSERT_LT(i, writes.size()) << reg;
    at.push_back(i);
  }
  // The positions are sorted exactly when the first writes come in the listed order. Later writes
  // to the same registers are not looked at.
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << "the steps, the CSC updates, then the temperature";
  // The shutter compensation is kept in item 256 with its unit.
  EXPECT_EQ(Word_at(256), static_cast<uint16_t>(get_private_word(o, 21) | (get_private_word(o, 22) == 3 ? 0x8000 : 0)));
  // The six intrapixel blocks at 64 x i.
  const Lines addresses = Writes_of(42);
  ASSERT_EQ(addresses.size(), 6u);
  EXPECT_EQ(addresses[5], W(42, 5 * 64));
}

// A refused write at each step: the bit stays, its name is logged, the
// answer is 0 and the next programming writes it. The scan pages come with
// the readout programs and are left out.
struct Step_case {
  // hardware tells which of the two masks holds the bit, and nth says which write to the register
  // is refused, counted from 1.
  const char* name;
  bool hardware;
  uint32_t bit;
  uint32_t reg;
  uint32_t nth;
};
// The names must match the log text exactly, since the test searches for them. A step whose
// register is written earlier by another step needs a higher nth, or the refusal would hit the
// wrong step.
const Step_case kStepCases[] = {
    {"DAC: UPDATE_ADC_SPEED", true, kHwAdcSpeed, 80, 1},
    {"DAC: UPDATE_INTRAPIX", true, kHwIntrapixel, 42, 1},
    {"DAC: UPDATE_SHTR_COMP_TIME", true, kHwShutterComp, 54, 1},
    // The guard's states and the exposure share registers 48-52: the exposure's first write of 52 is the second.
    {"DAC: UPDATE_EXPOSURE", false, kRoExposure, 52, 2},
    {"DAC: UPDATE_CLEANS", false, kRoCleans, 56, 1},
    {"DAC: UPDATE_TIMING_MODE", false, kRoTimingMode, 58, 1},
    {"DAC: UPDATE_FRAME_COUNT", false, kRoFrameCount, 60, 1},
    {"DAC: UPDATE_ADC_OFFSET", true, kHwAdcOffset, 28, 1},
    {"DAC: UPDATE_TEMPERATURE", true, kHwTemperature, 72, 1},
    {"DAC: UPDATE_BNC_LOGIC_OUT", true, kHwBncLogicOut, 46, 1},
};

// The cases run in one loop, each with its own camera, opened and destroyed inside it. A failed
// ASSERT ends the whole loop, and SCOPED_TRACE names the case at which it happened.
TEST_F(YarvaneCamera, EveryStepRunsAndAFailedOneIsKeptLoggedAndRetried) {
  Load_dac(Dac_table(1, 4, {{18, 2}, {18, 4}, {18, 2}, {50, 8}}));
  Put_yarvane3b();
  for (const Step_case& c : kStepCases) {
    SCOPED_TRACE(c.name);
    Open_yarvane();
    ASSERT_EQ(Set(95, 11), 1);
    ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
    ASSERT_EQ(Program_intrapixel_Yarvane(o), 1);
    Diag()->failed_init_log = 1 | kDiagAppendBit;
    // Everything is marked, as after creation, and the logic-out step is added because 0x5F35 is
    // the creation mask and this case needs its bit. The clean patterns and the ROI are left out.
    o->Hw_update_mask = (0x5F35 | kHwBncLogicOut) & ~kHwCleanPatterns;
    o->Readout_update_mask = 0x1F & ~kRoRoi;
    log().clear();
    // The refusal is set after the preparation, which itself writes registers such as 42, so that
    // it strikes during the programming call.
    head->refuse_write(c.reg, c.nth);
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
    const uint32_t mask = c.hardware ? o->Hw_update_mask : o->Readout_update_mask;
    EXPECT_EQ(mask & c.bit, c.bit);
    EXPECT_EQ(o->status & kObjStatusProgrammed, 0);
    EXPECT_NE(Host_file("@@FailedInit.txt").find(std::string(": ") + c.name), std::string::npos)
        << Host_file("@@FailedInit.txt");
    head->clear_refusals();
    log().clear();
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
    EXPECT_EQ(o->Hw_update_mask & ~kHwMarkOnly, 0u);
    EXPECT_EQ(o->Readout_update_mask, 0u);
    // The log was cleared after the failure, so a write found here belongs to the second
    // programming.
    EXPECT_FALSE(Writes_of(c.reg).empty()) << "written the next time";
    Call<int32_t>(kDestroy);
    o = nullptr;
    // The log is opened in append mode, so it is removed to keep the entries of one case out of
    // the next.
    std::remove((folder_ + "/@@FailedInit.txt").c_str());
  }
}

// The programming treats the two kinds of update differently: a failed CSC update keeps its bit
// but leaves the answer alone, whereas a failed ADC offset step turns the answer to 0. Both are
// brought about here, first together and then the CSC one alone.
TEST_F(YarvaneCamera, AFailedCscUpdateStaysPendingButDoesNotFailTheProgramming) {
  Open_yarvane();
  ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
  Diag()->failed_init_log = 1 | kDiagAppendBit;
  o->Readout_update_mask &= ~kRoRoi;
  // The intrapixel step is taken out because this test supplies no data file, and its failure
  // would hide the result under test.
  o->Hw_update_mask &= ~(kHwCleanPatterns | kHwIntrapixel);
  head->refuse_write(1568);
  // Two things fail in this run, but the 0 comes from the offsets; the second run shows that the
  // refused camera control alone leaves the answer at 1.
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0) << "the ADC offsets have no table";
  EXPECT_EQ(Csc()->mask & kYvCscCamCtrl, kYvCscCamCtrl);
  // Logged with the current rate code (25).
  EXPECT_NE(Host_file("@@FailedInit.txt").find("Data=0x0019  : CSC: UPDATE_CAMCTRL_YARVANE"), std::string::npos)
      << Host_file("@@FailedInit.txt");
  EXPECT_NE(Host_file("@@FailedInit.txt").find("DAC: UPDATE_ADC_OFFSET"), std::string::npos);
  // With a table the offsets succeed and the failed camera control does not count.
  Load_dac(Dac_table(1, 4, {{18, 2}, {18, 4}, {18, 2}, {40, 8}}));
  // The head is already open, so the new table in flash has to be read in explicitly before the
  // offsets can use it.
  ASSERT_EQ(Load_nvram_tables_Yarvane(o, 2), 1);
  o->Hw_update_mask |= kHwAdcOffset;
  // The write is refused again so that the camera control fails in this run too, now with nothing
  // else failing beside it.
  head->refuse_write(1568);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Csc()->mask & kYvCscCamCtrl, kYvCscCamCtrl);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
}

}  // namespace
