// The generic acquisition setters: range checks with each setter's message
// number, the stored fields and update bits, exposure time and its unit
// (including the recomputation on a unit change), and the acquisition mode.
#include <cmath>
#include <limits>
#include <string>

#include "datacollect/kelda.h"
#include "lifecycle_fixture.h"

namespace {

using O = Controller_object;

// ---- The count setters ---------------------------------------------------------------
struct Count_case {
  const char* name;
  int set_slot, get_slot;
  // A pointer to member lets one loop read back whichever field the setter stores into.
  int32_t O::*field;
  void (*prepare)(O*);  // sets the bound the check uses
  std::vector<int32_t> accepted, refused;
  int32_t message;
};

// For the setters whose limits are fixed. The helpers below write the bounding field directly, so
// a case does not depend on the setter of another count.
void Nothing(O*) {}
void Three_frames(O* o) { o->sequentials = 3; }
void Four_accumulations(O* o) { o->accumuls = 4; }
void Two_cleans(O* o) { o->cleanscans = 2; }
void Ten_skips(O* o) { o->skips = 10; }

// The rows with a bound accept 0 up to the matching total, both ends included: with sequentials at
// 3, csequentials takes 0 and 3 but not 4. The total sequentials starts at 1, while
// async_sequentials and accumuls also take 0.
const Count_case kCounts[] = {
    {"async_sequentials", 25, 26, &O::async_sequentials, Nothing, {0, 1, 1 << 30}, {-1, -100}, 76},
    {"sequentials", 27, 28, &O::sequentials, Nothing, {1, 2, 1 << 30}, {0, -1}, 80},
    {"csequentials", 29, 30, &O::csequentials, Three_frames, {0, 3}, {4, 5, -1}, 81},
    {"accumuls", 31, 32, &O::accumuls, Nothing, {0, 7}, {-1}, 82},
    {"caccumuls", 33, 34, &O::caccumuls, Four_accumulations, {0, 4}, {5, -1}, 83},
    {"ccleanscans", 40, 41, &O::ccleanscans, Two_cleans, {0, 2}, {3, -1}, 87},
    {"skips", 42, 43, &O::skips, Nothing, {0, 32767}, {32768, -1}, 88},
    {"cskips", 44, 45, &O::cskips, Ten_skips, {0, 10}, {11, -1}, 89},
};

class SettersTest : public GenericObjectTest {};

TEST_F(SettersTest, CountSettersCheckTheirRange) {
  for (const Count_case& c : kCounts) {
    SCOPED_TRACE(c.name);
    // Each case gets its own object, so a count stored by one case cannot act as the bound of
    // another.
    o = New_object();
    c.prepare(o);
    for (int32_t v : c.accepted) {
      // A status that is neither zero nor the invalid-value status, so it shows both that an
      // accepted value leaves it alone and that a refused one replaces it.
      o->status = 0x1;
      EXPECT_EQ(Call<int32_t>(c.set_slot, v), 1) << v;
      EXPECT_EQ(o->*(c.field), v);
      EXPECT_EQ(Call<int32_t>(c.get_slot), v);
      EXPECT_EQ(o->status, 0x1) << "an accepted value leaves the status";
      EXPECT_TRUE(Reports().empty());
    }
    // The last accepted value, for example 3 for csequentials; every refusal has to leave it
    // there.
    const int32_t kept = o->*(c.field);
    for (int32_t v : c.refused) {
      o->status = 0x1;
      EXPECT_EQ(Call<int32_t>(c.set_slot, v), 0) << v;
      EXPECT_EQ(o->*(c.field), kept) << "a refused value changes nothing";
      EXPECT_EQ(o->status, kObjStatusInvalidValue);
      EXPECT_EQ(Last_report(), (Reported{3, c.message})) << v;
    }
  }
}

TEST_F(SettersTest, SequentialsReachTheDataCollection) {
  // The interface is set first because the frame count is read from the object's data collection
  // afterwards.
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, uint32_t{0}), 1);
  EXPECT_EQ(Call<int32_t>(kSet_sequentials, int32_t{4}), 1);
  uint32_t frames = 0;
  Kelda_GetLongParam(static_cast<Datacollect_object*>(o->datacollect), 15, &frames);
  EXPECT_EQ(frames, 4u);
  EXPECT_EQ(Call<int32_t>(kSet_sequentials, int32_t{0}), 0);
  // The refused 0 must not get through to the data collection either, so its count is still 4.
  Kelda_GetLongParam(static_cast<Datacollect_object*>(o->datacollect), 15, &frames);
  EXPECT_EQ(frames, 4u);
}

TEST_F(SettersTest, GetSequentialsIsAtLeastOne) {
  o->sequentials = 0;
  EXPECT_EQ(Call<int32_t>(kGet_sequentials), 1);
  // The getter does more than read: it raises a count below 1 to 1 in the object itself.
  EXPECT_EQ(o->sequentials, 1);
  o->sequentials = -4;
  EXPECT_EQ(Call<int32_t>(kGet_sequentials), 1);
}

TEST_F(SettersTest, SlotThirtyFiveTakesAColumnQuietly) {
  o->sensor_columns = 8;
  EXPECT_EQ(Call<int32_t>(35, int32_t{8}), 1);
  EXPECT_EQ(Call<int32_t>(36), 8);
  // Valid columns run from 1 to the sensor's 8. Unlike the count setters, this one refuses without
  // touching the status and without a report.
  for (int32_t v : {0, 9, -1}) {
    EXPECT_EQ(Call<int32_t>(35, v), 0);
    EXPECT_EQ(Call<int32_t>(36), 8);
  }
  EXPECT_EQ(o->status, 0);
  EXPECT_TRUE(Reports().empty());
}

// ---- Clean scans: the range of parameter 97 ---------------------------------------------
int32_t Describe_narrow_cleans(O*, int32_t code, Parameter_info* info) {
  // Describes just the clean scans, with a range of 2 to 5, and answers 0 for any other code.
  if (code != kParamCleanscans) return 0;
  *info = Parameter_info{1, kValueTypeCount, 2.0, 5.0, 2.0, 0.0, 1.0, kAccessReadWrite};
  return 1;
}

TEST_F(SettersTest, CleanScansFollowParameterNinetySeven) {
  Parameter_info info;
  ASSERT_EQ(Call<int32_t>(kIsAvail, kParamCleanscans, &info), 1);
  EXPECT_EQ(info.minimum, 0.0);
  EXPECT_EQ(info.default_value, 1.0);
  // The limit is taken from the description, not written here, so the test follows the range the
  // object states: the maximum passes and one more is refused.
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, static_cast<int32_t>(info.maximum)), 1);
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, static_cast<int32_t>(info.maximum) + 1), 0);
  EXPECT_EQ(Last_report(), (Reported{3, kMsgSetCleanscans}));

  // Replacing the description method alone changes what the setter accepts, which shows that the
  // setter holds no range of its own.
  set_slot(o, kGet_parameter_info, &Describe_narrow_cleans);
  o->Readout_update_mask = 0;
  o->status = 0;
  // The object's own range began at 0 and would have let 1 pass; the narrowed one begins at 2.
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, int32_t{1}), 0);
  EXPECT_EQ(Last_report(), (Reported{3, kMsgSetCleanscans}));
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, int32_t{5}), 1);
  EXPECT_EQ(Call<int32_t>(kGet_cleanscans), 5);
  EXPECT_EQ(o->Readout_update_mask, kUpdateCleanscans);
  o->Readout_update_mask = 0;
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, int32_t{5}), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u) << "an unchanged count marks nothing";
  // Slot 39 answers 255 although the description in force ends at 5.
  EXPECT_EQ(Call<int32_t>(39), 255);
}

TEST_F(SettersTest, TimingModeOneToFour) {
  for (int32_t m : {1, 4}) {
    o->Readout_update_mask = 0;
    EXPECT_EQ(Call<int32_t>(kSet_timing_mode, m), 1);
    EXPECT_EQ(Call<int32_t>(kGet_timing_mode), m);
    EXPECT_EQ(o->Readout_update_mask, kUpdateTimingMode);
  }
  for (int32_t m : {0, 5}) {
    o->Readout_update_mask = 0;
    EXPECT_EQ(Call<int32_t>(kSet_timing_mode, m), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    // The first loop ended with 4, and neither refused mode replaced it.
    EXPECT_EQ(o->timing_mode, 4);
    EXPECT_EQ(o->Readout_update_mask, 0u);
  }
  EXPECT_TRUE(Reports().empty()) << "the timing mode is refused without a report";
}

TEST_F(SettersTest, DataModeFlagTakesAnyValue) {
  // This setter has no range, so even a negative value is stored and read back unchanged.
  EXPECT_EQ(Call<int32_t>(kSet_data_mode_flag, int32_t{-7}), 1);
  EXPECT_EQ(Call<int32_t>(kGet_data_mode_flag), -7);
}

// ---- Exposure time --------------------------------------------------------------------------
struct Exposure_case {
  int32_t unit;
  double value;
  int32_t ms;
};

TEST_F(SettersTest, ExposureIsConvertedByItsUnit) {
  // The units are 1 microseconds, 2 milliseconds, 3 seconds, 4 minutes, 5 hours, 7 nanoseconds and
  // 8 picoseconds. The result is cut to whole milliseconds: 2500 microseconds give 2, and 0.5
  // gives 0.
  const Exposure_case cases[] = {
      {3, 1.5, 1500},     {2, 250.0, 250},         {1, 0.5, 0},          {1, 2500.0, 2},
      {4, 2.0, 120000},   {5, 1.0, 3600000},       {7, 5e6, 5},          {8, 3e9, 3},
      {3, 83886.075, 83886075},
  };
  for (const Exposure_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " value " << c.value);
    o = New_object();
    // Written straight into the field because the unit setter refuses 7 and 8.
    o->expoTUnit = c.unit;
    EXPECT_EQ(Call<int32_t>(kSet_exposuretime, c.value), 1);
    EXPECT_EQ(o->exposure_ms, c.ms);
    // The setting keeps the number as given in its unit, so 0.5 microseconds reads back as 0.5
    // although the milliseconds are 0.
    EXPECT_EQ(Call<double>(kGet_exposuretime_setting), c.value);
    EXPECT_EQ(o->Readout_update_mask, kUpdateExposure);
  }
}

TEST_F(SettersTest, ExposureOutsideParameterOneTwoSevenIsRefused) {
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 2.0), 1);
  // The second value is one millisecond above the maximum of 83886.075 s. Comparisons with NaN are
  // false, so a check that merely asked whether the value is too small or too large would let it
  // through.
  const double refused[] = {-0.001, 83886.076, 1e12, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  for (double v : refused) {
    SCOPED_TRACE(v);
    o->status = 0;
    EXPECT_EQ(Call<int32_t>(kSet_exposuretime, v), 0);
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetExposuretime}));
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(o->exposuretime_setting, 2.0);
    EXPECT_EQ(o->exposure_ms, 2000);
  }
  // No conversion exists for these units. The value 2.0 equals the stored setting, so the unit has
  // to be looked at before an equal value is passed over as unchanged.
  for (int32_t unit : {0, 6, 9}) {
    o->expoTUnit = unit;
    EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 2.0), 0) << "unit " << unit;
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetExposuretime}));
  }
}

TEST_F(SettersTest, EqualExposureChangesNothing) {
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 2.0), 1);
  o->Readout_update_mask = 0;
  // A planted value that does not fit 2.0 seconds: had the setter computed again, it would be
  // 2000.
  o->exposure_ms = 77;
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 2.0), 1);
  EXPECT_EQ(o->exposure_ms, 77);
  EXPECT_EQ(o->Readout_update_mask, 0u);
}

TEST_F(SettersTest, ExposureWithoutADescriptionFailsQuietly) {
  // The plus turns the lambda into the plain function pointer that the slot takes. With no
  // description to check against, the setter fails without a report.
  set_slot(o, kIsAvail, +[](O*, int32_t, Parameter_info*) -> int32_t { return 0; });
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 1.0), 0);
  EXPECT_TRUE(Reports().empty());
  // The maximum in milliseconds is still answered when no description can be had.
  EXPECT_EQ(Call<double>(103), 83886075.0);
}

struct Unit_reading {
  int32_t unit;
  double seconds_1_5;  // what slot 102 answers for 1500 ms
};

TEST_F(SettersTest, ExposureReadBackInTheUnit) {
  o->exposure_ms = 1500;
  // The same 1500 ms is divided or multiplied for each unit: 1500 / 60000 = 0.025 minutes. Unit 0
  // reads as plain milliseconds, although the exposure setter refuses it.
  const Unit_reading readings[] = {{3, 1.5}, {1, 1.5e6}, {4, 0.025}, {5, 1500.0 / 3600000.0}, {2, 1500.0}, {0, 1500.0}};
  for (const Unit_reading& r : readings) {
    o->expoTUnit = r.unit;
    EXPECT_DOUBLE_EQ(Call<double>(kGet_exposuretime), r.seconds_1_5) << "unit " << r.unit;
  }
  EXPECT_EQ(Call<double>(103), 83886075.0) << "parameter 127's maximum in milliseconds";
  EXPECT_EQ(Call<double>(108), 0.0);
}

// Gives the exposure a range of 0.01 to 10 seconds. The limits are in seconds whatever unit the
// object uses, and the current value is turned from milliseconds to match.
int32_t Describe_exposure_from_10ms(O* o, int32_t code, Parameter_info* info) {
  if (code != kParamExposureTime) return 0;
  *info = Parameter_info{1, kValueTypeDouble, 0.01, 10.0, 0.1, o->exposure_ms / 1000.0, 0.001, kAccessReadWrite};
  return 1;
}

TEST_F(SettersTest, UnitChangeRecomputesTheMillisecondsAndMarksTheUpdate) {
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 2.0), 1);  // 2 s
  ASSERT_EQ(o->exposure_ms, 2000);
  o->Readout_update_mask = 0;
  // A unit change keeps the number and changes its meaning: the setting stays 2.0, while the
  // stored time drops from 2000 ms to 2 ms.
  EXPECT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
  EXPECT_EQ(Call<int32_t>(kGet_expoTUnit), 2);
  EXPECT_EQ(o->exposuretime_setting, 2.0);
  EXPECT_EQ(o->exposure_ms, 2) << "2.0 is now milliseconds";
  EXPECT_EQ(o->Readout_update_mask, kUpdateExposure) << "the change reaches the hardware";
  EXPECT_DOUBLE_EQ(Call<double>(kGet_exposuretime), 2.0);
}

TEST_F(SettersTest, UnitChangeThatTheRangeRefusesKeepsTheOldUnit) {
  set_slot(o, kGet_parameter_info, &Describe_exposure_from_10ms);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 2.0), 1);
  o->Readout_update_mask = 0;
  // 2.0 ms is 0.002 s, below the 0.01 s minimum. The refusal must leave unit, setting,
  // milliseconds and mask as they were, so that they still belong together.
  EXPECT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 0) << "2.0 ms is below 10 ms";
  // The report carries the exposure setter's number, not the unit setter's, because it was the
  // time that did not fit.
  EXPECT_EQ(Last_report(), (Reported{3, kMsgSetExposuretime}));
  EXPECT_EQ(o->expoTUnit, 3);
  EXPECT_EQ(o->exposuretime_setting, 2.0);
  EXPECT_EQ(o->exposure_ms, 2000);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  // Slot 103 follows the replaced description: 10 seconds make 10000 ms.
  EXPECT_EQ(Call<double>(103), 10000.0);
}

TEST_F(SettersTest, UnitsOutsideZeroToFiveAreRefused) {
  // Units 7 and 8 can be converted by the exposure setter but cannot be chosen here.
  for (int32_t unit : {-1, 6, 7, 8}) {
    o->status = 0;
    EXPECT_EQ(Call<int32_t>(kSet_expoTUnit, unit), 0) << unit;
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetExpoTUnit}));
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(o->expoTUnit, 3);
  }
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 1.0), 1);
  o->Readout_update_mask = 0;
  // Unit 0 is answered with 1 but not stored, so the unit remains 3; unit 3 is already in force.
  for (int32_t unit : {0, 3}) {
    EXPECT_EQ(Call<int32_t>(kSet_expoTUnit, unit), 1);
    EXPECT_EQ(o->expoTUnit, 3);
    EXPECT_EQ(o->Readout_update_mask, 0u) << "unit " << unit << " changes nothing";
  }
}

TEST_F(SettersTest, ExposureParameterInSecondsThroughTheDispatcher) {
  o->expoTUnit = 2;
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 250.0), 1);
  // The parameter is in seconds, so the dispatcher's path must leave the object in unit 3. Read in
  // the earlier unit 2, the same 1.5 would have become 1 ms.
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, kParamExposureTime, 1.5), 1);
  EXPECT_EQ(o->expoTUnit, 3);
  EXPECT_EQ(o->exposure_ms, 1500);
  double seconds = 0;
  EXPECT_EQ(Call<int32_t>(kGetDoubleParam, kParamExposureTime, &seconds), 1);
  EXPECT_DOUBLE_EQ(seconds, 1.5);
}

// ---- Acquisition mode ---------------------------------------------------------------------
TEST_F(SettersTest, AcquisitionModeCodesAndTheirStoredModes) {
  // Indexed by the code itself; entry 0 is a filler because the codes start at 1.
  const int32_t stored[] = {0, 0, 3, 1, 17, 25, 4, 20, 28, 32, 49, 57, 52, 60};
  for (int32_t code = 1; code <= 13; ++code) {
    EXPECT_EQ(Call<int32_t>(kSet_acqmode, code), 1);
    EXPECT_EQ(o->acqmode, stored[code]) << code;
    EXPECT_EQ(o->acqmode_next, code);
    EXPECT_EQ(Call<int32_t>(kGet_acqmode), code);
  }
  EXPECT_EQ(Call<int32_t>(kSet_acqmode, int32_t{19}), 1);
  EXPECT_EQ(o->acqmode, 0);
  // Codes 1 and 19 both store mode 0, so the getter cannot tell them apart by acqmode alone;
  // acqmode_next does that.
  EXPECT_EQ(Call<int32_t>(kGet_acqmode), 19);
  for (int32_t code : {0, 14, 18, 20, -1}) {
    o->status = 0;
    EXPECT_EQ(Call<int32_t>(kSet_acqmode, code), 0) << code;
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetAcqmode}));
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(Call<int32_t>(kGet_acqmode), 19);
  }
  o->acqmode_next = 1;
  o->acqmode = 5;  // a mode no code stores
  // The getter needs both fields to agree: acqmode_next names the valid code 1, but that code
  // stores 0, not 5, so the answer is 0.
  EXPECT_EQ(Call<int32_t>(kGet_acqmode), 0);
}

// ---- Setters that no slot holds -----------------------------------------------------------
struct Unslotted_case {
  const char* name;
  int32_t (*set)(O*, int32_t);
  // Index of the word that the setter stores into. It is read with get_word, since these counts
  // have no named field here.
  int word;
  void (*prepare)(O*);
  std::vector<int32_t> accepted, refused;
  int32_t message;
};
void Two_async(O* o) { o->async_sequentials = 2; }
void Three_groups(O* o) { set_word(o, kWGroupCount, 3); }
void Five_repeats(O* o) { set_word(o, kWRepeats, 5); }

TEST_F(SettersTest, UnslottedCountSetters) {
  // The running counts again accept 0 up to their total, and the names repeat the message numbers.
  // The skip increment is the odd one: it may be negative, and just 0 is refused.
  const Unslotted_case cases[] = {
      {"77", &Set_async_count_Generic, kWAsyncCount, Two_async, {0, 2}, {3, -1}, 77},
      {"78", &Set_group_count_Generic, kWGroupCount, Nothing, {0, 1 << 30}, {-1}, 78},
      {"79", &Set_cgroup_count_Generic, kWCgroupCount, Three_groups, {0, 3}, {4, -1}, 79},
      {"84", &Set_repeats_Generic, kWRepeats, Nothing, {0, 32767}, {32768, -1}, 84},
      {"85", &Set_crepeats_Generic, kWCrepeats, Five_repeats, {0, 5}, {6, -1}, 85},
      {"97", &Set_skip_increment_Generic, kWSkipIncrement, Nothing, {1, -4}, {0}, 97},
  };
  for (const Unslotted_case& c : cases) {
    SCOPED_TRACE(c.name);
    o = New_object();
    // Sets the total before the first call, because the check reads it from the object.
    c.prepare(o);
    for (int32_t v : c.accepted) {
      EXPECT_EQ(c.set(o, v), 1) << v;
      EXPECT_EQ(get_word(o, c.word), v);
    }
    const int32_t kept = get_word(o, c.word);
    for (int32_t v : c.refused) {
      o->status = 0;
      EXPECT_EQ(c.set(o, v), 0) << v;
      EXPECT_EQ(get_word(o, c.word), kept);
      EXPECT_EQ(o->status, kObjStatusInvalidValue);
      EXPECT_EQ(Last_report(), (Reported{3, c.message}));
    }
  }
}

TEST_F(SettersTest, FileNamesOfFewerThanAHundredCharacters) {
  // The longest accepted and the shortest refused name: 99 characters and the closing zero make a
  // hundred bytes.
  const std::string ok(99, 'a'), too_long(100, 'b');
  EXPECT_EQ(Set_setup_file_name_Generic(o, ok.c_str()), 1);
  EXPECT_EQ(std::string(o->file_names[kTextSetupFile]), ok);
  // One call fills both setup texts, and a refused name later must leave them in place.
  EXPECT_EQ(std::string(o->file_names[kTextSetupFile2]), ok);
  EXPECT_EQ(Set_dark_file_name_Generic(o, "dark.spe"), 1);
  EXPECT_STREQ(o->file_names[kTextDarkFile], "dark.spe");
  EXPECT_EQ(Set_access_file_name_Generic(o, "acc.txt"), 1);
  EXPECT_STREQ(o->file_names[kTextAccessFile2], "acc.txt");
  struct Refusal {
    int32_t (*set)(O*, const char*);
    int32_t message;
  };
  // The access and data file setters share number 94, so the message alone does not tell which of
  // them refused.
  const Refusal refusals[] = {{&Set_dark_file_name_Generic, 91},  {&Set_flatfield_file_name_Generic, 92},
                              {&Set_setup_file_name_Generic, 93}, {&Set_access_file_name_Generic, 94},
                              {&Set_data_file_name_Generic, 94}};
  for (const Refusal& r : refusals) {
    // The cast gives both list entries the same type; a bare nullptr beside a const char* would
    // keep the loop from deducing one.
    for (const char* name : {static_cast<const char*>(nullptr), too_long.c_str()}) {
      o->status = 0;
      EXPECT_EQ(r.set(o, name), 0);
      EXPECT_EQ(o->status, kObjStatusInvalidValue);
      EXPECT_EQ(Last_report(), (Reported{3, r.message}));
    }
  }
  EXPECT_EQ(std::string(o->file_names[kTextSetupFile]), ok) << "a refused name keeps the text";
  EXPECT_STREQ(o->file_names[kTextDarkFile], "dark.spe");
}

}  // namespace
