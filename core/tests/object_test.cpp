// The controller object on the generic base: the record's word numbers, the
// method table after Install_methods_Generic (null slots, shared routines,
// stubs), the data defaults, the message-box switch, the accessor slots, the
// parameter dispatchers and the reports of rejected values.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/memory.h"
#include "core/regions.h"
#include "platform/os.h"

namespace {

// Exercises a controller object set up by Install_methods_Generic, mostly by calling its methods
// through slot numbers and reading the object's words back. The fixture makes one object per test,
// releases those it made, and collects message boxes in a list instead of showing them. On_report
// gathers severity and number pairs for the tests that install it. Setters are judged by their
// answer, the status word and the report together. The callbacks and the message-box switch belong
// to the process and not to an object, so TearDown resets both.
struct Report {
  int32_t severity, number;
};
std::vector<Report> g_reports;
// Installed as a plain function pointer, so its reports go to a global list, which SetUp empties.
int32_t On_report(int32_t severity, int32_t number) {
  g_reports.push_back({severity, number});
  return 0;
}

struct UiRecord {
  os::UiEvent event;
  std::string text, caption;
};

// Call works on o_ only. Further objects from New_object matter for the side effects of creating
// them, and objects_ owns them all.
class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::set_ui_sink([this](os::UiEvent e, const std::string& t, const std::string& c, unsigned) {
      ui_.push_back({e, t, c});
      return static_cast<int>(os::kIdOk);
    });
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    g_reports.clear();
    o_ = New_object();
  }
  void TearDown() override {
    for (Controller_object* o : objects_) {
      // The object holds the heads of its region lists, so they are freed first; after the object
      // is gone they could not be reached.
      Free_region_lists(o);
      Free_memory(o);
    }
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_message_box_switch(0);
    os::set_ui_sink(nullptr);
  }
  // Alloc_memory gives zeroed bytes, and the installation then sets the method table and the data
  // defaults. The check is an EXPECT because a fatal assertion cannot be used in a function that
  // returns a value.
  Controller_object* New_object() {
    auto* o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    EXPECT_NE(o, nullptr);
    Install_methods_Generic(o);
    objects_.push_back(o);
    return o;
  }
  // The argument types are taken from the call itself. That is why callers write int32_t{1} or
  // cast a null pointer: the types have to be those the slot's routine expects.
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o_, slot, args...);
  }
  Controller_object* o_ = nullptr;
  std::vector<Controller_object*> objects_;
  std::vector<UiRecord> ui_;
};

TEST(ObjectLayoutTest, RecordSizeAndSharedWordNumbers) {
  // 30000 bytes are 7500 words of four bytes, so inserting or widening a field breaks the build
  // here before any test runs.
  static_assert(sizeof(Controller_object) == 30000);
  struct Case {
    const char* field;
    size_t offset;
    int word;
  } cases[] = {
      {"private_block", offsetof(Controller_object, private_block), 415},
      {"aux hook", offsetof(Controller_object, reserved_fn[2]), 419},
      {"exposure double", offsetof(Controller_object, exposuretime_setting), 420},
      {"cleans", offsetof(Controller_object, cleanscans), 6568},
      {"time unit", offsetof(Controller_object, expoTUnit), 6571},
      {"binned row count", offsetof(Controller_object, image_height2), 6576},
      {"binned line length", offsetof(Controller_object, image_width), 6579},
      {"rows", offsetof(Controller_object, sensor_rows), 6581},
      {"sensor mode", offsetof(Controller_object, sensorMode), 6585},
      {"readout mask", offsetof(Controller_object, Readout_update_mask), 6920},
      {"hardware mask", offsetof(Controller_object, Hw_update_mask), 6921},
      {"chip", offsetof(Controller_object, sensor_type), 7008},
      {"ADC rate code", offsetof(Controller_object, controller_speed), 7048},
      {"type", offsetof(Controller_object, controller_type), 7049},
      {"status", offsetof(Controller_object, status), 7053},
      {"interface type", offsetof(Controller_object, interface_type), 7056},
      {"port", offsetof(Controller_object, port), 7062},
      {"frame count", offsetof(Controller_object, sequentials), 7132},
      {"timing mode", offsetof(Controller_object, timing_mode), 7133},
      {"diagnostic cell 181", offsetof(Controller_object, Diag_argument_cells[0]), 7148},
      {"diagnostic cell 185", offsetof(Controller_object, Diag_argument_cells[4]), 7152},
      {"frame lock", offsetof(Controller_object, frame_marked), 7187},
      {"data collection", offsetof(Controller_object, datacollect), 7475},
  };
  // A word number times 4 is the byte offset: status is word 7053 and lies at byte 28212. A field
  // that moves breaks access by word number, even if code using its name still works.
  for (const Case& c : cases) EXPECT_EQ(c.offset, static_cast<size_t>(c.word) * 4) << c.field;
  EXPECT_EQ(offsetof(Controller_object, serial_number_text), 28788u);
}

TEST_F(ObjectTest, ExactlyTheEighteenSlotsAreNull) {
  const std::set<int> null_slots(std::begin(kGenericNullSlots), std::end(kGenericNullSlots));
  // The set drops duplicates, so a number listed twice would show up here as a smaller count.
  ASSERT_EQ(null_slots.size(), 18u);
  // Walks the whole table in both directions, so a slot that is newly filled fails as well as one
  // that is newly empty.
  for (int s = 0; s < kMethodSlots; ++s) {
    if (null_slots.count(s)) {
      EXPECT_FALSE(slot_installed(o_, s)) << "slot " << s;
    } else {
      EXPECT_TRUE(slot_installed(o_, s)) << "slot " << s;
    }
  }
  for (int s : {416, 417, 418}) EXPECT_EQ(get_word(o_, s), 0) << "reserved word " << s;
  // This is word 419, the hook that follows the three reserved words in the record.
  EXPECT_EQ(o_->reserved_fn[2], nullptr);
}

TEST_F(ObjectTest, SharedRoutinesAreSharedAndOthersAreNot) {
  // Each inner list names slots that hold the same routine. The comparison is of the stored
  // pointers, not of what they answer; 296 and 305, for example, share a routine and both answer
  // 16.
  const std::vector<std::vector<int>> groups = {
      {282, 283}, {285, 287, 289}, {286, 288, 290}, {293, 294, 299}, {295, 297, 304}, {296, 298, 305}};
  for (const auto& g : groups)
    for (int s : g) EXPECT_EQ(o_->slot[s], o_->slot[g[0]]) << "slot " << s << " with " << g[0];
  // Slots with the same answer outside a group keep routines of their own.
  EXPECT_NE(o_->slot[280], o_->slot[282]);
  // These inequalities need routines with equal bodies to keep separate addresses, so a linker
  // setting that folds identical functions would make them fail.
  EXPECT_NE(o_->slot[284], o_->slot[285]);
  EXPECT_NE(o_->slot[291], o_->slot[293]);
  EXPECT_NE(o_->slot[296], o_->slot[295]);
}

TEST_F(ObjectTest, GenericDefaults) {
  struct Case {
    const char* what;
    int word;
    int32_t expected;
  } cases[] = {
      {"status", kWStatus, 0},
      {"interface type", kWInterfaceType, 15},
      {"device address", kWDeviceAddress, 2304},
      {"cleanscans", kWCleanscans, 1},
      {"expoTUnit", kWExpoTUnit, 3},
      {"bytes per pixel", kWBytesPerPixel, 2},
      {"word after acqmode", kWAcqmodeNext, 1},
      {"parameter 262", kWParam262, 4},
      {"groupsize_y", kWGroupsizeY, 1},
      {"groupsize_x", kWGroupsizeX, 1},
      {"acquisition word -1", kWAcqMinusOne, -1},
      {"word after controller_number", kWAfterControllerNumber, 1},
      {"word after next", kWSlot115, 1},
      {"accumuls", kWAccumuls, 1},
      {"parameter 71", kWParam71, 2},
      {"parameter 72", kWParam72, 1},
      {"parameter 164", kWParam164, -1},
      {"word after parameter 164", kWAfterParam164, -1},
      {"parameter 187", kWParam187, 0},
      {"parameter 188", kWParam187 + 1, 2},
      {"parameter 189", kWParam187 + 2, 0},
      {"parameter 204", kWParam204, 1},
      {"run word 1", kWRunWordA, 1},
      {"run word 6", kWRunWordB, 6},
      {"run word 1 after the text", kWRunWordC, 1},
      {"readout mask", kWReadoutUpdateMask, 0},
      {"hardware mask", kWHwUpdateMask, 0},
      {"error severity", kWErrorSeverity, 0},
      {"error message", kWErrorMessage, 0},
      {"sequentials", kWSequentials, 0},
      {"data collection", kWDatacollect, 0},
      {"port", kWPort, 0},
  };
  // Reads each default by its word number, which ties the value to its place in the record as well
  // as to the routine that sets it.
  for (const Case& c : cases) EXPECT_EQ(get_word(o_, c.word), c.expected) << c.what;
  for (int i = 0; i < kPatternMapEntries; ++i) {
    // ASSERT stops at the first wrong entry; EXPECT would print a failure for every entry of a map
    // that was never filled.
    ASSERT_EQ(o_->pattern_map1[i], -1) << i;
    ASSERT_EQ(o_->pattern_map2[i], -1) << i;
  }
  EXPECT_STREQ(o_->run_text, "EXP");
  EXPECT_EQ(o_->run_float_a, 50.0f);
  EXPECT_EQ(o_->run_float_b, 0.25f);
  EXPECT_EQ(o_->exposuretime_setting, 0.0);
  EXPECT_STREQ(o_->name, "");
  EXPECT_STREQ(o_->serial_number_text, "");
  EXPECT_STREQ(o_->head_id_text, "");
  for (const auto& t : o_->file_names) EXPECT_STREQ(t, "");
}

// A new object comes from zeroed memory, so the defaults test cannot tell a 0 that was written
// from one that was merely left. Here the fields hold other values first, which shows that the
// routine writes its zeros and empty texts too.
TEST_F(ObjectTest, DefaultsOverwriteWhatWasThere) {
  o_->status = 0x2001;
  o_->cleanscans = 9;
  o_->Hw_update_mask = 0xFF;
  std::strcpy(o_->name, "old");
  o_->pattern_map2[17] = 3;
  Set_defaults_Generic(o_);
  EXPECT_EQ(o_->status, 0);
  EXPECT_EQ(o_->cleanscans, 1);
  EXPECT_EQ(o_->Hw_update_mask, 0u);
  EXPECT_STREQ(o_->name, "");
  EXPECT_EQ(o_->pattern_map2[17], -1);
}

TEST_F(ObjectTest, NewControllerTurnsTheMessageBoxesOffAgain) {
  EXPECT_EQ(Call<int32_t>(kSetLongParam, kParamMessageBoxSwitch, int32_t{1}), 1);
  int32_t value = 0;
  EXPECT_EQ(Call<int32_t>(kGetLongParam, kParamMessageBoxSwitch, &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(Get_message_box_switch(), 1);

  // -1 is a rejected channel. With the switch on and no error callback installed, the report
  // becomes a message box that carries the routine's name.
  Call<int32_t>(kSet_dma_channel1, int32_t{-1});
  ASSERT_EQ(ui_.size(), 1u);
  EXPECT_EQ(ui_[0].text, "Set_dma_channel1_Generic");
  EXPECT_EQ(ui_[0].caption, "Vantix DLL");

  // The switch is shared by all objects, so installing the methods on a second one turns off what
  // was turned on through o_.
  New_object();  // any controller's creation
  EXPECT_EQ(Get_message_box_switch(), 0);
  Call<int32_t>(kSet_dma_channel1, int32_t{-1});
  EXPECT_EQ(ui_.size(), 1u) << "no box after the switch went back to 0";
}

TEST_F(ObjectTest, StubSlotsAnswerWithoutTouchingTheObject) {
  struct Case {
    int slot;
    int32_t answer;
  } cases[] = {{14, 0},  {15, 0},  {17, 1},  {61, 1},  {109, 1}, {110, 1}, {123, 1}, {140, 0},
               {144, 0}, {194, 1}, {195, 1}, {202, 0}, {203, 0}, {208, 0}, {214, 0}, {219, 1},
               {220, 0}, {221, 1}, {222, 1}, {224, 0}, {226, 1}, {244, 1}, {256, 1}, {265, 0},
               {274, 0}, {282, 0}, {289, 1}, {296, 16}, {305, 16}, {309, 0}, {340, 1}, {395, 0},
               {396, 1}, {397, 1}, {398, 1}, {407, 1}, {414, 0}};
  // A copy of all 30000 bytes, so that a stub writing anywhere in the record is caught, not just
  // one that changes a known field.
  std::vector<unsigned char> before(object_bytes(o_), object_bytes(o_) + sizeof(Controller_object));
  // The stubs are called without arguments, since their answers are fixed.
  for (const Case& c : cases) EXPECT_EQ(Call<int32_t>(c.slot), c.answer) << "slot " << c.slot;
  struct DoubleCase {
    int slot;
    double answer;
  } doubles[] = {{62, 0.0}, {69, 0.0}, {339, 1.0}, {341, 1.0}};
  for (const DoubleCase& c : doubles) EXPECT_EQ(Call<double>(c.slot), c.answer) << "slot " << c.slot;
  EXPECT_EQ(std::memcmp(before.data(), o_, sizeof(Controller_object)), 0);
  // The object itself counts as the first argument, so 77 is the fourth. This call and the next
  // stand after the comparison of the bytes and are not covered by it.
  EXPECT_EQ(Call<int32_t>(319, int32_t{1}, int32_t{2}, int32_t{77}), 77) << "download answers its fourth argument";
  EXPECT_EQ(Call<int32_t>(211, int32_t{-5}), -5);
}

TEST_F(ObjectTest, OneValueAccessorPairs) {
  // The setter comes first in each pair, although its slot number is often the higher one. A
  // field_word of -1 means that only the getter is checked.
  struct Case {
    int set, get, field_word;
  } cases[] = {{66, 65, kWTimingCountB}, {68, 67, kWTimingCountD}, {74, 75, -1},  {84, 85, kWTimingCountE},
               {86, 87, kWTimingCountF}, {88, 89, kWTimingWordE},  {90, 91, kWTimingWordF},
               {94, 95, kWDoubledY},     {115, 116, kWSlot115},    {193, 192, kWControllerVersion},
               {206, 207, -1},           {216, 215, -1},           {234, 235, -1},
               {266, 267, kWParam13},    {268, 269, kWParam14},    {276, 277, kWReadoutScheme},
               {306, 307, -1},           {324, 323, kWSensorRows}, {326, 325, kWSensorColumns},
               {328, 327, kWColPreDummy}, {330, 329, kWColPostDummy}, {332, 331, kWRowPreDummy},
               {334, 333, kWRowPostDummy}, {336, 335, kWParam59},           {352, 351, -1},
               {384, 385, kWReadoutPreset}, {386, 387, -1},        {391, 392, -1}};
  int32_t v = 1000;
  for (const Case& c : cases) {
    // Every pair gets a value of its own, 1001 for the first and 1002 for the second, so a getter
    // that reads a neighbour's word is noticed.
    ++v;
    EXPECT_EQ(Call<int32_t>(c.set, v), 1) << "slot " << c.set;
    EXPECT_EQ(Call<int32_t>(c.get), v) << "slot " << c.get;
    if (c.field_word >= 0) {
      EXPECT_EQ(get_word(o_, c.field_word), v) << "slot " << c.set;
    }
  }
  struct DoubleCase {
    int set, get;
  } doubles[] = {{71, 70}, {73, 72}, {78, 76}, {79, 77}, {82, 80}, {83, 81}, {371, 372},
                 {373, 374}, {375, 376}, {377, 378}, {388, 389}, {154, 155}};
  double d = 0.5;
  for (const DoubleCase& c : doubles) {
    // Steps of 1.25 from 0.5 are exact in binary, so the values can be compared with plain
    // equality.
    d += 1.25;
    EXPECT_EQ(Call<int32_t>(c.set, d), 1) << "slot " << c.set;
    EXPECT_EQ(Call<double>(c.get), d) << "slot " << c.get;
  }
  // Slots 372, 374, 376 and 378 read the four entries in order, which ties the slot numbers to the
  // positions in the array.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Call<double>(372 + 2 * i), o_->chip_times[i]) << "chip time " << i;
  // 379 and 380 add the stored pairs.
  EXPECT_EQ(Call<double>(379), Call<double>(372) + Call<double>(376));
  // With the values stored above, slot 379 gives 9.25 + 11.75 = 21 and slot 380 gives 10.5 + 13 =
  // 23.5.
  EXPECT_EQ(Call<double>(380), Call<double>(374) + Call<double>(378));
}

TEST_F(ObjectTest, CheckedSettersAndTheirReports) {
  Vantix_Initialize_Error_CallBacks(&On_report, nullptr, nullptr);
  // Bit n - 1 stands for speed n. 0x5 has bits 0 and 2 set, so slot 141 takes 3 but refuses 2, and
  // 9 as well.
  o_->speed_mask = 0x5;  // speeds 1 and 3
  struct Case {
    int slot;
    int32_t value;
    int32_t result;
    int32_t message;  // 0: no report
    int32_t status;   // expected status afterwards (-1: unchanged 0)
  } cases[] = {
      {117, -1, 0, 106, 8}, {117, 3, 1, 0, 0},  {119, -2, 0, 107, 8}, {119, 0, 1, 0, 0},
      {141, 2, 0, 115, 8},  {141, 3, 1, 0, 0},  {141, 9, 0, 115, 8},  {145, 6, 0, 116, 8},
      {145, 7, 1, 0, 0},    {147, 0, 0, 117, 8}, {147, 5, 1, 0, 0},   {152, 7, 0, 114, 8},
      {152, 6, 1, 0, 0},    {53, 5, 0, 137, 8}, {53, 8, 1, 0, 0},     {137, 0, 0, 0, 8},
      {137, 4, 1, 0, 0},    {150, 3, 0, 0, 8},  {150, 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " value " << c.value);
    // The status is cleared for each case, because a refusal leaves 8 in it and the accepted value
    // after it expects 0.
    o_->status = 0;
    g_reports.clear();
    EXPECT_EQ(Call<int32_t>(c.slot, c.value), c.result);
    EXPECT_EQ(o_->status, c.status);
    // Some refusals are silent: slot 137 with 0 and slot 150 with 3 set the status to 8 without
    // any report.
    if (c.message != 0) {
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_EQ(g_reports[0].severity, 3);
      EXPECT_EQ(g_reports[0].number, c.message);
      EXPECT_EQ(o_->error_message, c.message);
    } else {
      EXPECT_TRUE(g_reports.empty());
    }
  }
  EXPECT_EQ(o_->dma_channel1, 3);
  // Slot 141 was offered 9 after it had taken 3, so this value also shows that a refused setter
  // keeps the old one.
  EXPECT_EQ(o_->controller_speed, 3);
  EXPECT_EQ(o_->ad_converter, 7);
  EXPECT_EQ(o_->shutter_type, 6);
  EXPECT_EQ(o_->controller_number, 4);
}

TEST_F(ObjectTest, GenericRoutinesThatShouldNotBeCalledReportAndFail) {
  Vantix_Initialize_Error_CallBacks(&On_report, nullptr, nullptr);
  EXPECT_EQ(Call<int32_t>(kSet_device_name, "dev"), 0);
  EXPECT_EQ(Call<int32_t>(kGet_device_name, static_cast<char*>(nullptr)), 0);
  EXPECT_EQ(Call<int32_t>(kSet_Exposure_Online, 1.0), 0);
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(g_reports[0].number, 111);
  EXPECT_EQ(g_reports[1].number, 112);
  EXPECT_EQ(g_reports[2].number, 138);
  // Unlike the checked setters, these routines report and answer 0 but leave the status alone.
  EXPECT_EQ(o_->status, 0);
}

TEST_F(ObjectTest, ByteSettersMarkTheHardwareUpdateOnlyOnChange) {
  for (int slot : {57, 59}) {
    SCOPED_TRACE(slot);
    o_->Hw_update_mask = 0;
    // 0 and 17 lie just outside the accepted values and 16 is still taken. A refused value must
    // not mark the hardware for an update either.
    EXPECT_EQ(Call<int32_t>(slot, int32_t{0}), 0);
    EXPECT_EQ(Call<int32_t>(slot, int32_t{17}), 0);
    EXPECT_EQ(o_->Hw_update_mask, 0u);
    EXPECT_EQ(Call<int32_t>(slot, int32_t{16}), 1);
    // The getter of each setter is the next slot, 58 for 57 and 60 for 59.
    EXPECT_EQ(Call<int32_t>(slot + 1), 16);
    EXPECT_EQ(o_->Hw_update_mask, 0x10u);
    // Cleared by hand so that setting the same 16 again can be seen not to bring the mark back.
    o_->Hw_update_mask = 0;
    EXPECT_EQ(Call<int32_t>(slot, int32_t{16}), 1);
    EXPECT_EQ(o_->Hw_update_mask, 0u) << "unchanged value";
  }
  // These two fields are single bytes and are read by byte number, not by word number.
  EXPECT_EQ(get_byte(o_, kBSlot57Byte), 16);
  EXPECT_EQ(get_byte(o_, kBSlot59Byte), 16);
}

TEST_F(ObjectTest, SmallRulesOfSingleSlots) {
  // Flag bit 0.
  Call<int32_t>(51, int32_t{1});
  EXPECT_EQ(Call<int32_t>(52), 1);
  Call<int32_t>(51, int32_t{0});
  EXPECT_EQ(Call<int32_t>(52), 0);
  // Counts below 1 store 1 and answer false.
  EXPECT_EQ(Call<int32_t>(97, int32_t{0}), 0);
  // The refused 0 has still changed the field: it now holds 1.
  EXPECT_EQ(Call<int32_t>(96), 1);
  EXPECT_EQ(Call<int32_t>(99, int32_t{7}), 1);
  EXPECT_EQ(Call<int32_t>(98), 7);
  // A double that is not negative.
  EXPECT_EQ(Call<int32_t>(93, -0.5), 0);
  EXPECT_EQ(Call<int32_t>(93, 2.5), 1);
  EXPECT_EQ(Call<double>(92), 2.5);
  // Option and speed bits.
  o_->option_bits = 0x21;
  o_->speed_mask = 0x80;
  // Option n is bit n - 1, so 0x21 offers options 1 and 6 only. The speed mask works the same way:
  // 0x80 is bit 7 and stands for speed 8.
  EXPECT_EQ(Call<int32_t>(113, int32_t{1}), 1);
  EXPECT_EQ(Call<int32_t>(113, int32_t{2}), 0);
  EXPECT_EQ(Call<int32_t>(113, int32_t{6}), 1);
  EXPECT_EQ(Call<int32_t>(113, int32_t{7}), 0);
  EXPECT_EQ(Call<int32_t>(149, int32_t{8}), 1);
  EXPECT_EQ(Call<int32_t>(149, int32_t{9}), 0);
  // Gain selection only while the gain option word is set.
  EXPECT_EQ(Call<int32_t>(200, int32_t{5}), 0);
  // The refused selection has stored nothing.
  EXPECT_EQ(Call<int32_t>(201), 0);
  o_->gain_option = 1;
  EXPECT_EQ(Call<int32_t>(200, int32_t{5}), 1);
  EXPECT_EQ(Call<int32_t>(201), 5);
  // Slot 198 takes the selection of 5 back to 0.
  Call<int32_t>(198);
  EXPECT_EQ(Call<int32_t>(199), 0);
  // 0, 2 or 3.
  EXPECT_EQ(Call<int32_t>(272, int32_t{1}), 0);
  EXPECT_EQ(Call<int32_t>(272, int32_t{3}), 1);
  EXPECT_EQ(Call<int32_t>(273), 3);
  // Image sizes into two words each.
  Call<int32_t>(278, int32_t{480});
  Call<int32_t>(279, int32_t{640});
  EXPECT_EQ(get_word(o_, kWImageHeight), 480);
  EXPECT_EQ(get_word(o_, kWImageHeight2), 480);
  EXPECT_EQ(get_word(o_, kWImageWidth), 640);
  EXPECT_EQ(get_word(o_, kWImageWidth2), 640);
  // Pixel modes.
  for (auto [bytes, mode] : {std::pair{1, 5}, {2, 6}, {4, 7}, {3, 0}}) {
    // A pixel of 3 bytes has no mode of its own and answers 0.
    o_->bytes_per_pixel = bytes;
    EXPECT_EQ(Call<int32_t>(187), mode) << bytes;
  }
  // Status bits.
  o_->status = 0xFFF;
  // The argument names the bits to clear and the answer is what remains: 0xFFF without 0xFAC is
  // 0x053.
  EXPECT_EQ(Call<int32_t>(kClear_status_bits, int32_t{0xFAC}), 0x053);
  // Orientation swaps rows and columns.
  o_->sensor_rows = 10;
  o_->sensor_columns = 20;
  EXPECT_EQ(Call<int32_t>(133), 10);
  EXPECT_EQ(Call<int32_t>(134), 20);
  // Only the answers of slots 133 and 134 change places; the row and column words themselves are
  // not written.
  o_->orientation = 4;
  EXPECT_EQ(Call<int32_t>(133), 20);
  EXPECT_EQ(Call<int32_t>(134), 10);
  // Flag of slot 369.
  EXPECT_EQ(Call<int32_t>(370), 0);
  // This slot takes no value and can only set the flag.
  Call<int32_t>(369);
  EXPECT_EQ(Call<int32_t>(370), 1);
}

TEST_F(ObjectTest, SensorModeHalvesAndRestoresTheRows) {
  o_->sensor_rows = 100;
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 1);
  EXPECT_EQ(o_->sensor_rows, 50);
  // Halving depends on the change of mode, not on the mode that is asked for; otherwise the second
  // call would go from 50 to 25, and the way back to mode 1 would no longer give 100.
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 1);
  EXPECT_EQ(o_->sensor_rows, 50) << "staying in mode 2 changes nothing";
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{1}), 1);
  EXPECT_EQ(o_->sensor_rows, 100);
  EXPECT_EQ(Call<int32_t>(kGet_ContSetup_sensorMode), 1);
  // With custom geometry the mode is still accepted, but the 100 rows are taken as they are and
  // not halved.
  o_->custom_geometry = 1;
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 1);
  EXPECT_EQ(o_->sensor_rows, 100) << "custom geometry keeps the rows";
}

TEST_F(ObjectTest, SensorModeClipsTheRegions) {
  Access_rect_node r{};
  r.x_start = 1;
  r.y_start = 60;
  r.x_end = 10;
  r.y_end = 90;
  // One node serves as the start and end of the list and as the head of both sorted lists, so each
  // way of walking the regions finds it.
  o_->first_region = o_->last_region = o_->regions_by_x = o_->regions_by_y = &r;
  o_->sensor_rows = 100;
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 1);
  // The rows drop from 100 to 50, and the region from 60 to 90 lies wholly beyond them. Both ends
  // are moved to 50, which leaves a region of one row at the edge and does not remove it.
  EXPECT_EQ(r.y_start, 50);
  EXPECT_EQ(r.y_end, 50);
  // Clipping changes what is read out, so the bit for it must be set in the readout mask.
  EXPECT_EQ(o_->Readout_update_mask & 0x4u, 0x4u);
  // The node lives on the stack. It has to be unlinked before TearDown, because Free_region_lists
  // would otherwise try to free it.
  o_->first_region = o_->last_region = o_->regions_by_x = o_->regions_by_y = nullptr;
}

TEST_F(ObjectTest, LongParametersRoundTripThroughTheDispatchers) {
  struct Case {
    int32_t code;
    int word;
  } cases[] = {{262, kWParam262},  {18, kWParam18},       {19, kWParam19},      {24, kWParam24},
               {30, kWParam24 + 6}, {34, kWParam34},      {39, kWParam39},      {187, kWParam187},
               {189, kWParam187 + 2}, {205, kWParam205},  {211, kWParam205 + 6}, {259, kWParam259},
               {274, kWParam274},  {307, kWParam307},     {308, kWParam308},    {23, kWParam23},
               {71, kWParam71},    {72, kWParam72},       {173, kWParam173},    {164, kWParam164},
               {174, kWParam174},  {204, kWParam204},     {201, kWParam201},    {181, kWDiagCells},
               {185, kWDiagCells + 4}, {196, kWSensorMode}, {163, kWDataModeFlag}};
  int32_t v = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Values change from case to case, so a stale word is noticed. Parameter 196 gets a fixed 3
    // because its setter checks the mode and would refuse many of the running numbers.
    v = c.code == 196 ? 3 : v + 1;
    EXPECT_EQ(Call<int32_t>(kSetLongParam, c.code, v), 1);
    EXPECT_EQ(get_word(o_, c.word), v);
    // A start value that no case uses shows that the getter really wrote its answer.
    int32_t back = -99;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, c.code, &back), 1);
    EXPECT_EQ(back, v);
  }
}

TEST_F(ObjectTest, ReadOnlyUnknownAndWidenedParameters) {
  o_->controller_type = 10;
  o_->adc_resolution = 4;
  int32_t v = 0;
  // Both codes read the controller type, and neither can be written: the set call answers 0 and
  // the type stays 10.
  for (int32_t code : {128, 350}) {
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(Call<int32_t>(kSetLongParam, code, int32_t{3}), 0);
  }
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{93}, &v), 1);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(o_->controller_type, 10);
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{99999}, int32_t{1}), 0);
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{99999}, &v), 0);
  // 18 is a known parameter, so it is the null pointer that is refused here.
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{18}, static_cast<int32_t*>(nullptr)), 0);
  // Parameter 221 keeps a signed 16-bit value.
  Call<int32_t>(kSetLongParam, int32_t{221}, int32_t{0x12345});
  EXPECT_EQ(o_->param221, 0x2345);
  Call<int32_t>(kSetLongParam, int32_t{221}, int32_t{0xFFFF});
  // The low 16 bits are read as a signed number: 0xFFFF becomes -1, while 0x12345 loses its top
  // digit and stays positive as 0x2345.
  EXPECT_EQ(o_->param221, -1);
  // The sensor mode goes through its setter and its check.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{196}, int32_t{5}), 0);
  // The status comes from the mode setter's own check, which shows that the dispatcher does not
  // write the word directly.
  EXPECT_EQ(o_->status, 8);
}

int32_t g_hook_calls = 0;
// An answer other than 0 ends the call in the dispatcher. With 0 the generic handling goes on, so
// a hook has to answer 0 for every code it does not know.
int32_t Hook_handles_18(Controller_object* o, int32_t code, int32_t value) {
  ++g_hook_calls;
  if (code != 18) return 0;
  o->param19 = value;  // the family keeps it elsewhere
  return 1;
}
// Follows the same rule for descriptions: 1 means that the record is filled, 0 leaves it to the
// generic description.
int32_t Hook_describes_18(Controller_object*, int32_t code, Parameter_info* info) {
  if (code != 18) return 0;
  info->count = 1;
  info->value_type = kValueTypeLong;
  info->maximum = 5;
  info->access = 2;
  return 1;
}

TEST_F(ObjectTest, FamilyHookAnswersFirst) {
  set_slot(o_, kSet_long_parameter, &Hook_handles_18);
  set_slot(o_, kGet_parameter_info, &Hook_describes_18);
  // The counter is a global and would keep the calls of an earlier run.
  g_hook_calls = 0;
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{18}, int32_t{42}), 1);
  EXPECT_EQ(o_->param18, 0) << "the generic word stays untouched";
  EXPECT_EQ(o_->param19, 42);
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{24}, int32_t{7}), 1);  // hook answers 0
  EXPECT_EQ(o_->param24_30[0], 7);
  // The hook was asked for both codes, including 24, which it passed on.
  EXPECT_EQ(g_hook_calls, 2);
  Parameter_info info;
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{18}, &info), 1);
  // The maximum of 5 is the hook's own, so the generic description did not replace it.
  EXPECT_EQ(info.maximum, 5.0);
}

TEST_F(ObjectTest, ParameterDescriptions) {
  Parameter_info info;
  // Filled with a pattern so that the comparison with a zero record proves the clearing. An
  // unknown code clears the caller's record although the call answers 0.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{99999}, &info), 0);
  Parameter_info zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << "record cleared";

  o_->cleanscans = 3;
  EXPECT_EQ(Call<int32_t>(kIsAvail, kParamCleanscans, &info), 1);
  EXPECT_EQ(info.count, 1);
  // The description carries the value of the moment, here the 3 stored just before, and not the
  // default of 1.
  EXPECT_EQ(info.current, 3.0);
  EXPECT_EQ(info.access, kAccessReadWrite);

  EXPECT_EQ(Call<int32_t>(kIsAvail, kParamExposureTime, &info), 1);
  EXPECT_EQ(info.value_type, kValueTypeDouble);
  // The described increment is in seconds, and unit 1 counts in thousandths of that, hence the
  // factor of 1000.
  EXPECT_EQ(Call<double>(kGet_exposure_step, int32_t{1}), info.increment * 1000.0);

  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{128}, &info), 1);
  EXPECT_EQ(info.access, kAccessReadOnly);

  struct Field {
    int32_t selector;
    double value;
  } fields[] = {{0, 1}, {1, kValueTypeCount}, {2, 0}, {3, 65535}, {4, 1}, {5, 3}, {6, 1}, {7, 2}, {8, 0}};
  for (const Field& f : fields)
    EXPECT_EQ(Call<double>(kGet_param_info_field, kParamCleanscans, f.selector), f.value) << f.selector;
  // An unknown parameter answers 0.0, which looks the same as a field that holds 0, such as
  // selectors 2 and 8 above. Only kIsAvail tells the two apart.
  EXPECT_EQ(Call<double>(kGet_param_info_field, int32_t{99999}, int32_t{3}), 0.0);

  int32_t item = 0;
  // The third argument is a position in the list of allowed values, not a value: position 4 holds
  // mode 8, and there is no position 5.
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{196}, int32_t{4}, &item), 1);
  EXPECT_EQ(item, 8);
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{196}, int32_t{5}, &item), 0);
}

TEST_F(ObjectTest, DescriptionStaysInsideTheHostsRecord) {
  // Eight guard bytes follow the record. The codes tried are an unknown one, which clears the
  // record, and two known ones, which fill it, so both ways of writing are held to its size.
  unsigned char record[sizeof(Parameter_info) + 8];
  std::memset(record, 0xA5, sizeof record);
  auto* info = reinterpret_cast<Parameter_info*>(record);
  for (int32_t code : {99999, int32_t{kParamCleanscans}, int32_t{kParamExposureTime}}) {
    Call<int32_t>(kIsAvail, code, info);
    for (size_t i = sizeof(Parameter_info); i < sizeof record; ++i) ASSERT_EQ(record[i], 0xA5) << code;
  }
  // The record belongs to the host, so its size is fixed; a larger struct would write past the end
  // of the host's memory.
  EXPECT_EQ(sizeof(Parameter_info), 52u);
}

TEST_F(ObjectTest, SetParamByInfoChoosesTheSetterByValueType) {
  // The value arrives as a double, and the parameter's described type decides which setter
  // receives it.
  EXPECT_EQ(Call<int32_t>(kSet_param_by_info, kParamMessageBoxSwitch, 1.0), 1);
  EXPECT_EQ(Get_message_box_switch(), 1);
  EXPECT_EQ(Call<int32_t>(kSet_param_by_info, int32_t{18}, 12.0), 1);
  EXPECT_EQ(o_->param18, 12);
  // 1e12 is far above 2147483647, the largest signed 32-bit value. It is refused and not cut, and
  // the 12 stored before stays.
  EXPECT_EQ(Call<int32_t>(kSet_param_by_info, int32_t{18}, 1e12), 0) << "no 32-bit form";
  EXPECT_EQ(o_->param18, 12);
  EXPECT_EQ(Call<int32_t>(kSet_param_by_info, kParamCleanscans, 2.0), 0) << "count type is not set this way";
  EXPECT_EQ(Call<int32_t>(kSet_param_by_info, int32_t{99999}, 1.0), 0);
}

TEST_F(ObjectTest, HeadIdentityTextsAreCutTo24Characters) {
  // With the whole field filled, the reader cannot rely on a terminator and has to stop at 24
  // characters by itself.
  std::memset(o_->serial_number_text, 'S', sizeof o_->serial_number_text);  // no terminator
  std::strcpy(o_->head_id_text, "HEAD-2");
  char buf[40];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(Call<int32_t>(kGet_string_param, kParamHeadSerialText, buf), 1);
  EXPECT_EQ(std::string(buf), std::string(24, 'S'));
  // The 24 characters and the terminator take positions 0 to 24, so 25 is the first byte that must
  // be untouched. A caller's buffer needs at least 25 bytes.
  EXPECT_EQ(buf[25], '#');
  EXPECT_EQ(Call<int32_t>(kGet_string_param, kParamHeadIdText, buf), 1);
  EXPECT_STREQ(buf, "HEAD-2");
  EXPECT_EQ(Call<int32_t>(kGet_string_param, int32_t{534}, buf), 0);
  EXPECT_EQ(Call<int32_t>(kGet_string_param, kParamHeadIdText, static_cast<char*>(nullptr)), 0);
}

TEST_F(ObjectTest, MessageTextSlotStaysInsideTheCallersBuffer) {
  char buf[12];
  std::memset(buf, '#', sizeof buf);
  // The size of 8 includes the terminator, so seven characters of the text for message 80,
  // Set_sequentials_Generic, are left.
  EXPECT_EQ(Call<int32_t>(213, int32_t{80}, buf, int32_t{8}), 1);
  EXPECT_STREQ(buf, "Set_seq");
  for (int i = 8; i < 12; ++i) EXPECT_EQ(buf[i], '#');
  // A size of 0 has no room even for the terminator, so the call is refused.
  EXPECT_EQ(Call<int32_t>(213, int32_t{80}, buf, int32_t{0}), 0);
}

TEST_F(ObjectTest, SensorTypeWithoutChipDatabaseIsRefused) {
  // Holds only while no chip database is bound in this process; with one bound, chip 2 could be
  // found.
  EXPECT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{2}), 0);
  EXPECT_EQ(o_->status, 8);
  EXPECT_EQ(o_->sensor_type, 0);
  int32_t rows = -1, columns = -1;
  EXPECT_EQ(Call<int32_t>(kGet_chip_geometry, int32_t{2}, &rows, &columns), 0);
  // A refused query leaves the caller's variables as they were.
  EXPECT_EQ(rows, -1);
}

TEST_F(ObjectTest, PortAndDataCollectionSlotsWithoutThemDoNothing) {
  // The port number is only stored. The register calls that follow still answer 0.
  EXPECT_EQ(Call<int32_t>(121, int32_t{9}), 1);
  EXPECT_EQ(Call<int32_t>(122), 9);
  EXPECT_EQ(Call<int32_t>(kWrite_port_register, int32_t{1}, int32_t{2}), 0);
  EXPECT_EQ(Call<int32_t>(kRead_port_register, int32_t{1}), 0);
  EXPECT_EQ(Call<int32_t>(381), 0);
  EXPECT_EQ(Call<int32_t>(382), 0);
  o_->status = 0x50;
  // Without data collection the slot simply answers the status word.
  EXPECT_EQ(Call<int32_t>(kCheck_data), 0x50);
  // Both variables start with values that are not zero, so the null and the 0 below must have been
  // written by the failed lock.
  void* frame = &frame;
  int32_t size = 5;
  EXPECT_EQ(Call<int32_t>(kLock_frame_data, &frame, &size), 0);
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(Call<int32_t>(kUnlock_frame_data), 1);
  // Unlocking answers 1 even though nothing was locked, and it takes 0x50 out of the status.
  EXPECT_EQ(o_->status, 0) << "frame bits cleared";
  EXPECT_EQ(Call<int32_t>(383, int32_t{4}), 1);
  EXPECT_EQ(o_->datacollect_mode, 4);
  EXPECT_EQ(Call<int32_t>(kSet_user_event, int32_t{0}, int32_t{0}, static_cast<const char*>(nullptr), int32_t{0}), 0);
}

}  // namespace

namespace {

TEST_F(ObjectTest, DiodeArrayGeometryByItsOwnRules) {
  // The pixel counts are a power of two plus one, such as 2048 + 1 for chip 1005. From 1006 the
  // count starts again at 129, now with two rows.
  struct Case {
    int32_t chip, pixels, rows;
  } cases[] = {{1001, 129, 1}, {1005, 2049, 1}, {1006, 129, 2}, {1010, 2049, 2},
               {1011, 257, 1}, {1012, 513, 1}, {1013, 129, 1}, {1014, 257, 1}};
  for (const Case& c : cases) {
    int32_t pixels = 0, rows = 0;
    // The four outputs that are not wanted may be null.
    EXPECT_EQ(Get_diode_array_geometry(c.chip, &pixels, &rows, nullptr, nullptr, nullptr, nullptr), 1) << c.chip;
    EXPECT_EQ(pixels, c.pixels) << c.chip;
    EXPECT_EQ(rows, c.rows) << c.chip;
  }
  int32_t untouched = 7;
  // 1000 and 1015 lie just outside the known chips, 1001 to 1014. They are refused and the output
  // keeps its 7.
  EXPECT_EQ(Get_diode_array_geometry(1000, &untouched, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Get_diode_array_geometry(1015, &untouched, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(untouched, 7);

  // A diode-array controller takes them without the chip database: the
  // pixel count on the row axis, the arrays on the column axis.
  o_->controller_type = 8;
  EXPECT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{1009}), 1);
  EXPECT_EQ(o_->sensor_type, 1009);
  // Chip 1009 has 1024 + 1 pixels in two arrays, so the long side appears as rows here.
  EXPECT_EQ(o_->sensor_rows, 1025);
  EXPECT_EQ(o_->sensor_columns, 2);
  EXPECT_EQ(o_->image_height, 1025);
  EXPECT_EQ(o_->image_width2, 2);
  EXPECT_EQ(Call<int32_t>(kGet_sensor_type), 1009);
  // Other controller types ask the chip database, which is not bound here.
  o_->controller_type = 3;
  // The chip number is the same as before. Only the controller type has changed, and that alone
  // sends the request to the database.
  EXPECT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{1009}), 0);
  EXPECT_EQ(o_->status, 8);
}

}  // namespace

namespace {

// A rejected frame count as the host meets it: with the callback, with the
// switch on and without either.
TEST_F(ObjectTest, RejectedFrameCountReachesTheHost) {
  // The callback goes before the switch: with both present there is one report and no box. The box
  // appears only when no callback is installed.
  struct Case {
    bool callback;
    int32_t box_switch;
    size_t reports, boxes;
  } cases[] = {{true, 0, 1, 0}, {true, 1, 1, 0}, {false, 1, 0, 1}, {false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "callback " << c.callback << " switch " << c.box_switch);
    Vantix_Initialize_Error_CallBacks(c.callback ? &On_report : nullptr, nullptr, nullptr);
    // Set anew for each case, because the switch is global and keeps the value of the case before.
    EXPECT_EQ(Call<int32_t>(kSetLongParam, kParamMessageBoxSwitch, c.box_switch), 1);
    g_reports.clear();
    ui_.clear();
    o_->status = 0;
    o_->error_message = 0;
    EXPECT_EQ(Call<int32_t>(kSet_sequentials, int32_t{0}), 0);
    EXPECT_EQ(o_->status, 8);
    // The object keeps the number and the severity in all four cases, so a host with neither
    // callback nor switch can still read them.
    EXPECT_EQ(o_->error_message, 80);
    EXPECT_EQ(o_->error_severity, 3);
    ASSERT_EQ(g_reports.size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(g_reports[0].severity, 3);
      EXPECT_EQ(g_reports[0].number, 80) << "the routine's number, never the category";
    }
    ASSERT_EQ(ui_.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(ui_[0].text, "Set_sequentials_Generic");
      EXPECT_EQ(ui_[0].caption, "Vantix DLL");
    }
  }
}

TEST_F(ObjectTest, ExposureTimeAsADoubleParameterInSeconds) {
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, kParamExposureTime, 0.25), 1);
  // The unit stays at 3, which is seconds: 0.25 is stored as 250 milliseconds and reads back as
  // 0.25.
  EXPECT_EQ(o_->expoTUnit, 3);
  EXPECT_EQ(o_->exposure_ms, 250);
  double back = 0;
  EXPECT_EQ(Call<int32_t>(kGetDoubleParam, kParamExposureTime, &back), 1);
  EXPECT_EQ(back, 0.25);
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, kParamExposureTime, -1.0), 0) << "below the described range";
  // The refused value has left the earlier 250 milliseconds in place.
  EXPECT_EQ(o_->exposure_ms, 250);
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{99999}, 1.0), 0);
}

}  // namespace

namespace {

TEST_F(ObjectTest, ReadoutPatternIsRebuiltWhenTheRegionsChanged) {
  o_->sensor_rows = 10;
  o_->sensor_columns = 20;
  EXPECT_EQ(get_word(o_, kWPatternBuilt), 0);
  // The query itself builds the pattern when the mark is 0. With no region set it covers the whole
  // sensor, 20 columns by 10 rows.
  EXPECT_EQ(Call<int32_t>(254), 20) << "columns of the pattern";
  EXPECT_EQ(get_word(o_, kWPatternBuilt), 1);
  EXPECT_EQ(Call<int32_t>(255), 10) << "rows of the pattern";
  EXPECT_NE(o_->pattern_map1[0], -1);
  EXPECT_EQ(Call<int32_t>(403, int32_t{2}), 1);

  // A region marks the pattern; the next query builds it again.
  const int32_t rect[4] = {3, 2, 7, 5};
  // Both directions are switched on before the region is set, so that the counts below follow the
  // rectangle.
  ASSERT_EQ(Call<int32_t>(kSet_use_accesspattern_x, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_use_accesspattern_y, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_image_access_rect, rect, int32_t{-1}), 1);
  // Setting a region only clears the mark; the maps are not built again until something needs
  // them.
  EXPECT_EQ(get_word(o_, kWPatternBuilt), 0);
  EXPECT_EQ(Call<int32_t>(kPrepare_frame), 1);
  EXPECT_EQ(get_word(o_, kWPatternBuilt), 1);
  // Both ends of the rectangle count: 3 to 7 gives 5 columns, and 2 to 5 gives 4 rows for the next
  // check.
  EXPECT_EQ(Call<int32_t>(403, int32_t{0}), 5);
  EXPECT_EQ(Call<int32_t>(403, int32_t{1}), 4);

  // Clearing the first map marks the pattern too.
  EXPECT_EQ(Call<int32_t>(404, int32_t{0}), 1);
  EXPECT_EQ(o_->pattern_map1[0], -1);
  // The mark has to fall together with the map, or the next query would take the emptied map for a
  // finished pattern.
  EXPECT_EQ(get_word(o_, kWPatternBuilt), 0);
}

}  // namespace
