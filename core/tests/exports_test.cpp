// The exports of Vantix32: their names and ordinals, the enumeration and
// parameter exports with and without an object, and the chip-database
// binding that Create_controllermanager_export performs.
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "chipdb/wendel.h"
#include "datacollect/kelda.h"
#include "port/dorvik.h"
#include "stubs/manager_fixture.h"
#include "texts/vantixtxt.h"

using namespace vx_test;

// The binding's entry points have the chip database's own shapes.
static_assert(std::is_same_v<decltype(Chip_database::check_high_spd_pos), decltype(&Wendel_CheckHighSpdPos)>);
// The comparison covers the return type and all parameter types. A signature changed on one side
// only stops the build here, before anything can call through a pointer of the wrong type.
static_assert(std::is_same_v<decltype(Chip_database::get_cur_chip_info), decltype(&Wendel_GetCurChipInfo)>);
static_assert(std::is_same_v<decltype(Chip_database::get_cur_chip_timing_info), decltype(&Wendel_GetCurChipTimingInfo)>);
static_assert(std::is_same_v<decltype(Chip_database::get_cur_chip_name_info), decltype(&Wendel_GetCurChipNameInfo)>);
static_assert(std::is_same_v<decltype(Chip_database::get_enum_supported_ccd), decltype(&Wendel_GetEnumSupportedCCD)>);
static_assert(std::is_same_v<decltype(Chip_database::get_num_of_supported_ccd), decltype(&Wendel_GetNumOfSupportedCCD)>);
static_assert(std::is_same_v<decltype(Chip_database::get_dll_version_string), decltype(&Wendel_Get_DLLVersionString)>);
static_assert(std::is_same_v<decltype(Chip_database::get_dll_version), decltype(&Wendel_Get_DLLVersion)>);
static_assert(std::is_same_v<decltype(Chip_database::is_chip_supported_by), decltype(&Wendel_IsChipSupportedBy)>);
static_assert(std::is_same_v<decltype(Chip_database::gen_cleaned_up_chip_db), decltype(&Wendel_GenCleanedUpChipDB)>);

namespace {

// The function passes its own address to find the folder of the module it was built into, and
// opens the library lying there. RTLD_NOW makes unresolved symbols fail at once, and RTLD_LOCAL
// keeps the library's symbols out of later lookups by other modules. A failed open is recorded but
// still returns null, so callers assert on the handle; they also close it.
void* Open_vantix32() {
  std::string path = os::module_folder(reinterpret_cast<const void*>(&Open_vantix32)) + "/libVantix32.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  return library;
}

}  // namespace

TEST(ExportOrdinalsTest, TableHoldsTheSpecifiedOrdinalsAndEveryNameIsExported) {
  const std::map<std::string, int32_t> expected = {
      {"Create_controllermanager_export", 1},
      {"Marvale_FindPCICards", 2},
      {"Marvale_FindController", 3},
      {"Marvale_CreateControllerNvram", 4},
      {"Marvale_GetEnumParam", 5},
      {"Marvale_IsAvail", 6},
      {"Marvale_GetEnumString", 7},
      {"Destroy_controllermanager_export", 8},
      {"Marvale_GetLinear_Base", 9},
      {"Create_controller_export", 10},
      {"Get_DLLVersion_export", 11},
      {"Get_DLLVersionString_export", 12},
      {"Set_Current_Controller_Number_export", 13},
      {"Get_Current_Controller_Number_export", 14},
      {"Get_Controller_ID", 15},
      {"Vantix_Initialize_Error_CallBacks", 16},
      {"Marvale_GetLongParam", 17},
  };
  // The table is indexed both ways because emplace refuses an existing key: one map catches a
  // repeated name, the other a repeated ordinal.
  std::map<std::string, int32_t> table;
  std::map<int32_t, std::string> by_ordinal;
  for (int32_t i = 0; i < kExportOrdinalCount; ++i) {
    EXPECT_TRUE(table.emplace(kExportOrdinals[i].name, kExportOrdinals[i].ordinal).second) << kExportOrdinals[i].name;
    EXPECT_TRUE(by_ordinal.emplace(kExportOrdinals[i].ordinal, kExportOrdinals[i].name).second)
        << "ordinal " << kExportOrdinals[i].ordinal << " used twice";
  }
  // Comparing whole maps catches a missing entry, an extra one and a wrong ordinal alike.
  EXPECT_EQ(table, expected);

  void* library = Open_vantix32();
  ASSERT_NE(library, nullptr);
  // The lookup uses the plain name, so an export that lost its C linkage would fail here even
  // though it is still in the library.
  for (const auto& [name, ordinal] : table) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  // The internal routines stay inside the library.
  for (const char* hidden : {"Create_controller_by_type", "_Z25Create_controller_by_typei", "_Z17Unlink_controllerP17Controller_object",
                             "_Z18Bind_chip_databasev"})
    EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
  dlclose(library);
}

#ifdef VX_HAVE_WENDEL
// The shared library binds the chip database that lies beside it.
TEST(SharedLibraryTest, ManagerOfTheSharedLibraryBindsTheChipDatabaseBesideIt) {
  void* library = Open_vantix32();
  ASSERT_NE(library, nullptr);
  using Create = int32_t (*)();
  using Version = int32_t (*)(int32_t, char*);
  // The library is reached only through dlsym, so these aliases must match the real signatures by
  // hand; the compiler cannot check the casts. Destroy shares the alias of create because both
  // take nothing and return int32_t.
  auto create = reinterpret_cast<Create>(dlsym(library, "Create_controllermanager_export"));
  auto destroy = reinterpret_cast<Create>(dlsym(library, "Destroy_controllermanager_export"));
  auto version = reinterpret_cast<Version>(dlsym(library, "Get_DLLVersionString_export"));
  ASSERT_TRUE(create && destroy && version);
  EXPECT_EQ(create(), 1);
  // A manager already stands, so the second creation is refused with 0.
  EXPECT_EQ(create(), 0);
  char buffer[21] = {};
  EXPECT_EQ(version(25, buffer), 8);
  EXPECT_STREQ(buffer, "2.6.24.0");
  // The manager is destroyed while the library's code is still loaded; after dlclose the pointer
  // must not be called.
  EXPECT_EQ(destroy(), 1);
  dlclose(library);
}
#endif

// Adds one controller of the test type to the manager fixture. Its slots note what they were
// called with in record(), which is how the tests tell a forwarded call from one the export
// answered itself.
class EnumExportsTest : public ManagerFixture {
 protected:
  void SetUp() override {
    // The base set-up has to come first, then the manager, and only then the controller that is
    // created through it.
    ManagerFixture::SetUp();
    Create_manager();
    object_ = Create_controller_export(kTestType);
    ASSERT_NE(object_, nullptr);
  }
  Controller_object* object_ = nullptr;
};

TEST_F(EnumExportsTest, ControllerTypeListWithAndWithoutObject) {
  // The index is a position in this list, not a type code. Types 10 and 24 each fill two
  // neighbouring positions, so the 17 entries name only 15 different types.
  const int32_t list[] = {5, 32, 34, 36, 33, 31, 25, 28, 29, 26, 35, 30, 10, 10, 24, 24, 18};
  for (Controller_object* o : {static_cast<Controller_object*>(nullptr), object_}) {
    for (int32_t i = 0; i < 17; ++i) {
      int32_t value = -1;
      EXPECT_EQ(Marvale_GetEnumParam(o, 150, i, &value), 1) << i;
      EXPECT_EQ(value, list[i]) << i;
    }
    // Index 17 is the first one past the end. A refused index must leave the caller's value alone,
    // which the -1 shows.
    for (int32_t i : {17, 18, -1, 1000000}) {
      int32_t value = -1;
      EXPECT_EQ(Marvale_GetEnumParam(o, 150, i, &value), 0) << i;
      EXPECT_EQ(value, -1);
    }
  }
  EXPECT_EQ(record().last_param, -1) << "parameter 150 never reaches the object";
}

TEST_F(EnumExportsTest, InterfaceListWithoutObjectAndForwardingWithOne) {
  const int32_t interfaces[] = {20, 11, 15};
  for (int32_t i = 0; i < 3; ++i) {
    int32_t value = -1;
    EXPECT_EQ(Marvale_GetEnumParam(nullptr, 99, i, &value), 1);
    EXPECT_EQ(value, interfaces[i]);
  }
  int32_t value = -1;
  EXPECT_EQ(Marvale_GetEnumParam(nullptr, 99, 3, &value), 0);
  EXPECT_EQ(Marvale_GetEnumParam(nullptr, 99, -1, &value), 0);
  // Without an object only the lists 150 and 99 are known; another parameter is refused even at
  // index 0.
  EXPECT_EQ(Marvale_GetEnumParam(nullptr, 129, 0, &value), 0);
  EXPECT_EQ(value, -1);
  // With an object every other parameter goes to slot 23.
  EXPECT_EQ(Marvale_GetEnumParam(object_, 99, 2, &value), 3);
  // The list itself would have given result 1 and value 15 for index 2. The 3 and 77 come from the
  // test object's slot, so the call was really forwarded.
  EXPECT_EQ(value, 77);
  EXPECT_EQ(record().last_param, 99);
  EXPECT_EQ(record().last_index, 2);
  // With a null output the export answers 0 instead of the slot's 3.
  EXPECT_EQ(Marvale_GetEnumParam(object_, 99, 0, nullptr), 0);
}

TEST_F(EnumExportsTest, IsAvailDescribesTheTwoListsAndForwardsTheRest) {
  struct Case {
    Controller_object* object;
    int32_t parameter, count;
    double maximum, default_value;
  };
  // Parameter 150 is described alike with and without an object. Parameter 99 appears only without
  // one, because an object answers it itself.
  for (const Case& c : {Case{nullptr, 150, 17, 17.0, 10.0}, Case{object_, 150, 17, 17.0, 10.0},
                        Case{nullptr, 99, 3, 3.0, 20.0}}) {
    Parameter_info info{};
    EXPECT_EQ(Marvale_IsAvail(c.object, c.parameter, &info), 1) << c.parameter;
    EXPECT_EQ(info.count, c.count);
    EXPECT_EQ(info.value_type, 9);
    EXPECT_EQ(info.minimum, 0.0);
    // The maximum equals the number of entries, so the highest index that the list answers is one
    // less: 16 for a maximum of 17.
    EXPECT_EQ(info.maximum, c.maximum);
    EXPECT_EQ(info.default_value, c.default_value);
    EXPECT_EQ(info.current, 0.0);
    EXPECT_EQ(info.increment, 1.0);
    EXPECT_EQ(info.access, 2);
  }
  // The two lists treat a null record differently: 150 answers 0, while 99 still answers 1.
  EXPECT_EQ(Marvale_IsAvail(nullptr, 150, nullptr), 0);
  EXPECT_EQ(Marvale_IsAvail(nullptr, 99, nullptr), 1);
  Parameter_info info{};
  EXPECT_EQ(Marvale_IsAvail(nullptr, 97, &info), 0);
  EXPECT_EQ(info.count, 0);
  EXPECT_EQ(record().last_param, -1);
  // With an object: slot 21, with the host's record or a scratch one.
  EXPECT_EQ(Marvale_IsAvail(object_, 97, &info), 5);
  EXPECT_EQ(record().last_param, 97);
  // The slot gets the host's own pointer and not that of a copy, so whatever it writes reaches the
  // host directly.
  EXPECT_EQ(record().last_info, &info);
  EXPECT_EQ(info.count, 99);
  EXPECT_EQ(Marvale_IsAvail(object_, 99, nullptr), 5);
  EXPECT_EQ(record().last_param, 99);
  // The host passed null, yet the slot saw a record. A slot can thus write its answer without
  // testing the pointer first.
  EXPECT_NE(record().last_info, nullptr);
}

TEST_F(EnumExportsTest, EnumStringGivesTheControllerTypeNames) {
  char buffer[32];
  // The buffer is filled with '#' so that bytes the export did not write can be recognised,
  // including a missing terminator.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(Marvale_GetEnumString(150, 23, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "HJD THESSEL-100");
  // A code without a name leaves the buffer as it was.
  for (int32_t code : {6, 7, 9, 12, 13, 22, 27, 0, 37}) {
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Marvale_GetEnumString(150, code, buffer, sizeof buffer), 0) << code;
    EXPECT_EQ(buffer[0], '#');
  }
  // At most size characters; a name that fills the buffer gets no terminator.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(Marvale_GetEnumString(150, 10, buffer, 3), 1);
  // Size 3 gives exactly three characters, and the fourth byte is still '#'. A caller must leave
  // room or terminate the text itself.
  EXPECT_EQ(std::string(buffer, 4), "KX1#");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(Marvale_GetEnumString(150, 10, buffer, 5), 1);
  EXPECT_EQ(std::string(buffer, 6), std::string("KX133#"));
  EXPECT_EQ(Marvale_GetEnumString(150, 10, nullptr, 5), 0);
  // Size 0 still answers 1 because the name exists. The 'K' is left from the call before; a
  // terminator written regardless would have replaced it.
  EXPECT_EQ(Marvale_GetEnumString(150, 10, buffer, 0), 1);
  EXPECT_EQ(buffer[0], 'K');
}

TEST_F(EnumExportsTest, EnumStringOfOtherParametersComesFromTheTexts) {
  // The export is compared with the text library directly, so no names are repeated here. The
  // values from -1 to 29 take in codes without a text as well.
  for (int32_t parameter : {99, 95, 110, 155}) {
    for (int32_t value = -1; value < 30; ++value) {
      char expected[64], buffer[64];
      std::memset(expected, '#', sizeof expected);
      std::memset(buffer, '#', sizeof buffer);
      // The text library may answer any nonzero value, while the export is expected to give
      // exactly 1.
      int32_t own = VantixTXT_GetEnumString(parameter, value, expected, sizeof expected) != 0 ? 1 : 0;
      EXPECT_EQ(Marvale_GetEnumString(parameter, value, buffer, sizeof buffer), own) << parameter << " " << value;
      // All 64 bytes are compared, not just the text, so the bytes behind the terminator must
      // agree too.
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(expected, sizeof expected));
    }
  }
  char buffer[64] = {};
  // The loop above would also pass if both sides never found a name. This call makes sure that at
  // least one exists.
  ASSERT_EQ(Marvale_GetEnumString(99, 15, buffer, sizeof buffer), 1);  // the demo interface has a name
  EXPECT_GT(std::strlen(buffer), 0u);
}

TEST_F(EnumExportsTest, LongParamGoesToSlot13) {
  int32_t value = 0;
  EXPECT_EQ(Marvale_GetLongParam(nullptr, 128, &value), 0);
  EXPECT_EQ(value, 0);
  // The 7 and 4242 are the test slot's own answers, handed back unchanged.
  EXPECT_EQ(Marvale_GetLongParam(object_, 128, &value), 7);
  EXPECT_EQ(value, 4242);
  EXPECT_EQ(record().last_param, 128);
  EXPECT_EQ(record().last_out, &value);
  EXPECT_EQ(Marvale_GetLongParam(object_, 128, nullptr), 0);
}

TEST_F(EnumExportsTest, ObjectWithoutTheSlotsAnswersZero) {
  // An empty slot must be noticed before the call through it. The export then answers 0 and leaves
  // the output as it was.
  for (int slot : {kIsAvail, kGetEnumParam, kGetLongParam}) object_->slot[slot] = nullptr;
  Parameter_info info{};
  int32_t value = -1;
  EXPECT_EQ(Marvale_IsAvail(object_, 97, &info), 0);
  EXPECT_EQ(Marvale_GetEnumParam(object_, 99, 0, &value), 0);
  EXPECT_EQ(Marvale_GetLongParam(object_, 128, &value), 0);
  EXPECT_EQ(value, -1);
}

// A controller on the generic base answers through its own dispatchers.
TEST_F(EnumExportsTest, GenericObjectAnswersThroughItsSlots) {
  // This object is built by hand and not created through the manager, so the test frees it itself,
  // with the routine that matches Alloc_memory.
  Controller_object* o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
  ASSERT_NE(o, nullptr);
  Install_methods_Generic(o);
  o->controller_type = 26;
  int32_t value = -1;
  EXPECT_EQ(Marvale_GetLongParam(o, 128, &value), 1);
  // The type set above comes back through parameter 128, which shows that the generic slot reads
  // this very object.
  EXPECT_EQ(value, 26);
  Parameter_info info{};
  EXPECT_EQ(Marvale_IsAvail(o, 97, &info), 1);
  EXPECT_EQ(info.value_type, kValueTypeCount);
  EXPECT_EQ(Marvale_IsAvail(o, 97, nullptr), 1);
  Free_memory(o);
}

TEST_F(EnumExportsTest, LinearBaseNeedsADataCollection) {
  int32_t base = -1, size = -1;
  EXPECT_EQ(Marvale_GetLinear_Base(nullptr, &base, &size), 0);
  // The object exists but has no data collection yet, so both outputs must keep their -1.
  EXPECT_EQ(Marvale_GetLinear_Base(object_, &base, &size), 0);
  EXPECT_EQ(base, -1);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(Marvale_GetLinear_Base(object_, nullptr, &size), 0);
}

TEST_F(EnumExportsTest, LinearBaseReadsTheCommonBufferOfTheDataCollection) {
  Physical_port* port = Dorvik_Create_physical_port(kPortDemo);
  Datacollect_object* dc = Kelda_Create_datacollect_object(kKindDemoPort, kModeNewest);
  ASSERT_NE(port, nullptr);
  ASSERT_NE(dc, nullptr);
  object_->port = port;
  object_->datacollect = dc;
  // Frame size and port are set before Kelda_Initialize, so the collection is fully described when
  // it starts up. The address and size are read only after that.
  Kelda_SetLongParam(dc, kDcPixelsPerFrame, 64);
  Kelda_SetPhysicalPort(dc, port);
  Kelda_Initialize(dc);
  int32_t base = -1, size = -1;
  int32_t result = Marvale_GetLinear_Base(object_, &base, &size);
  uint32_t own_base = 0, own_size = 0;
  Kelda_GetLongParam(dc, kDcBufferAddress, &own_base);
  uint32_t own_result = Kelda_GetLongParam(dc, kDcBufferBytes, &own_size);
  EXPECT_EQ(static_cast<uint32_t>(base), own_base);
  EXPECT_EQ(static_cast<uint32_t>(size), own_size);
  // The export makes two reads, and its result is expected to be that of the size read, not of the
  // address read.
  EXPECT_EQ(static_cast<uint32_t>(result), own_result);
  // The fixture's object outlives this test body, so both pointers are cleared before their
  // targets go. The collection is destroyed ahead of the port it was given.
  object_->datacollect = nullptr;
  object_->port = nullptr;
  Kelda_Destroy(dc);
  Dorvik_Destroy(port);
}

// ---- The chip-database binding at manager creation ------------------------------

class ChipDatabaseBindingTest : public ManagerFixture {
 protected:
  // Fetches the expected wording from the message texts, so a reworded message does not break the
  // tests. The local array is copied into the returned string.
  std::string Message_158() {
    char text[100];
    return Load_message_text(158, text, sizeof text);
  }
};

TEST_F(ChipDatabaseBindingTest, CompleteLibraryBindsAllTenEntryPoints) {
  Create_manager();
  const Chip_database* db = Get_chip_database();
  ASSERT_NE(db, nullptr);
  EXPECT_NE(db->library, nullptr);
  // The entry points have different function types; casting them to plain pointers lets one loop
  // check them all.
  const void* entries[] = {reinterpret_cast<const void*>(db->check_high_spd_pos),
                           reinterpret_cast<const void*>(db->get_cur_chip_info),
                           reinterpret_cast<const void*>(db->get_cur_chip_timing_info),
                           reinterpret_cast<const void*>(db->get_cur_chip_name_info),
                           reinterpret_cast<const void*>(db->get_enum_supported_ccd),
                           reinterpret_cast<const void*>(db->get_num_of_supported_ccd),
                           reinterpret_cast<const void*>(db->get_dll_version_string),
                           reinterpret_cast<const void*>(db->get_dll_version),
                           reinterpret_cast<const void*>(db->is_chip_supported_by),
                           reinterpret_cast<const void*>(db->gen_cleaned_up_chip_db)};
  for (const void* e : entries) EXPECT_NE(e, nullptr);
  // A pointer that is not null could still lead to the wrong place, so one entry is actually
  // called.
  EXPECT_EQ(db->check_high_spd_pos(26), 1);  // the stub answers through the binding
  EXPECT_TRUE(record().fatal_texts.empty());
}

// The name becomes the end of the test's name, where googletest accepts only letters, digits and
// underscores. Folder and file select the stub that serves as anchor.
struct BrokenLibrary {
  const char* name;
  const char* folder;
  const char* file;
};

// The fixture already derives from the googletest base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class BrokenChipDatabaseTest : public ChipDatabaseBindingTest,
                               public ::testing::WithParamInterface<BrokenLibrary> {};

TEST_P(BrokenChipDatabaseTest, ReportsFatal158AndBindsNothing) {
  // The binding happens inside the creation of the manager, so a new anchor must be set before
  // that call.
  Set_chip_database_anchor(Stub_anchor(GetParam().folder, GetParam().file));
  EXPECT_EQ(Create_controllermanager_export(), 0);
  ASSERT_EQ(record().fatal_texts.size(), 1u);
  EXPECT_EQ(record().fatal_texts[0], Message_158());
  // The number was taken inside the fatal callback, so it tells the order of events and not just
  // the final state.
  EXPECT_EQ(record().number_in_fatal, 1) << "the manager is complete when the host hears of the failure";
  EXPECT_EQ(Get_chip_database(), nullptr);
  // The manager stands (a second creation is refused) and the chip
  // database's version answers "not available".
  EXPECT_NE(Get_controller_manager(), nullptr);
  EXPECT_EQ(Create_controllermanager_export(), 0);
  char buffer[20] = "untouched";
  // The length is 0 although a text is written: "N.A." replaces the preset word. A caller that
  // looks only at the result still has a readable buffer.
  EXPECT_EQ(Get_DLLVersionString_export(26, buffer), 0);
  EXPECT_STREQ(buffer, "N.A.");
}

// The cases cover a library that cannot be found and one that lacks entry points. Both must end
// with nothing bound, never with a half-filled table.
INSTANTIATE_TEST_SUITE_P(Libraries, BrokenChipDatabaseTest,
                         ::testing::Values(BrokenLibrary{"missing", "wendel_none", "ChipdbAnchor"},
                                           BrokenLibrary{"incomplete", "wendel_partial", "Wendel"}),
                         [](const ::testing::TestParamInfo<BrokenLibrary>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ChipDatabaseBindingTest, RebindingAfterAFailureBindsAgain) {
  Set_chip_database_anchor(Stub_anchor("wendel_partial", "Wendel"));
  EXPECT_EQ(Create_controllermanager_export(), 0);
  // The failed creation left a manager standing, which would refuse the next creation. It has to
  // be destroyed before binding can be tried again.
  Destroy_controllermanager_export();
  Set_chip_database_anchor(Full_stub_anchor());
  Create_manager();
  ASSERT_NE(Get_chip_database(), nullptr);
  char buffer[20] = {};
  // The stub's own version, 7 characters long, proves that the new anchor is in use and nothing of
  // the failed one remains.
  EXPECT_EQ(Get_DLLVersionString_export(26, buffer), 7);
  EXPECT_STREQ(buffer, "9.8.7.6");
}

TEST_F(ChipDatabaseBindingTest, LibraryBesideTheProgramIsTheChipDatabase) {
  Set_chip_database_anchor(nullptr);  // the folder of the code that binds
#ifdef VX_HAVE_WENDEL
  Create_manager();
  char buffer[20] = {};
  // A result above 0 already rules out the "N.A." answer, which comes with length 0.
  EXPECT_GT(Get_DLLVersionString_export(26, buffer), 0);
  EXPECT_STREQ(buffer, "2.6.24.0");
  EXPECT_TRUE(record().fatal_texts.empty());
#else
  // When the chip database is not part of the build, the same call must fail and report exactly
  // one fatal error.
  EXPECT_EQ(Create_controllermanager_export(), 0);
  EXPECT_EQ(record().fatal_texts.size(), 1u);
#endif
}
