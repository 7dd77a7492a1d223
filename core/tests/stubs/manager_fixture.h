#pragma once
// Shared set-up of the manager, factory, export and version tests: a test
// controller constructor registered in the factory's table, the chip
// database bound to a stub library, and the host's fatal callback captured.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/exports.h"
#include "core/manager.h"
#include "core/memory.h"
#include "platform/os.h"

namespace vx_test {

// What the test controllers and the host callbacks saw.
struct Record {
  std::vector<Controller_object*> built;      // in construction order
  std::vector<Controller_object*> destroyed;  // in destruction order
  std::vector<int> destroyed_ids;             // construction index of each destroyed object
  std::vector<int32_t> types_built;           // type code passed to the constructor
  std::vector<int32_t> slot276_args;
  std::vector<std::string> fatal_texts;
  int32_t number_in_fatal = -1;  // the current controller number the fatal callback saw
  int32_t last_param = -1, last_index = -1;
  const void* last_info = nullptr;
  const void* last_out = nullptr;
  bool fail_next = false;  // the next construction returns null
};
inline Record& record() {
  static Record r;
  return r;
}

// A port value the factory must clear.
inline void* const kStalePort = reinterpret_cast<void*>(0x1234);

inline int32_t Test_set_number(Controller_object* o, int32_t number) {
  if (number <= 0) return 0;
  o->controller_number = number;
  return 1;
}
// Each test object carries its construction index in its name text (the
// heap may hand a freed object's address to the next one).
inline int Test_id(const Controller_object* o) { return o != nullptr ? std::atoi(o->name) : -1; }
inline int32_t Test_destroy(Controller_object* o) {
  record().destroyed.push_back(o);
  record().destroyed_ids.push_back(Test_id(o));
  Unlink_controller(o);
  Free_memory(o);
  return 1;
}
inline int32_t Test_slot276(Controller_object* o, int32_t v) {
  record().slot276_args.push_back(v);
  return 1;
}
inline int32_t Test_get_long(Controller_object* o, int32_t param, int32_t* out) {
  record().last_param = param;
  record().last_out = out;
  *out = 4242;
  return 7;
}
inline int32_t Test_is_avail(Controller_object* o, int32_t param, Parameter_info* info) {
  record().last_param = param;
  record().last_info = info;
  info->count = 99;
  return 5;
}
inline int32_t Test_get_enum(Controller_object* o, int32_t param, int32_t index, int32_t* out) {
  record().last_param = param;
  record().last_index = index;
  *out = 77;
  return 3;
}

// The test family: a zeroed 30000-byte object with the slots the manager,
// the factory and the exports call.
inline Controller_object* Test_constructor(int32_t type) {
  Record& r = record();
  r.types_built.push_back(type);
  if (r.fail_next) {
    r.fail_next = false;
    return nullptr;
  }
  auto* o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
  set_slot(o, kSet_controller_number, &Test_set_number);
  set_slot(o, kDestroy, &Test_destroy);
  set_slot(o, kSet_readout_scheme, &Test_slot276);
  set_slot(o, kGetLongParam, &Test_get_long);
  set_slot(o, kIsAvail, &Test_is_avail);
  set_slot(o, kGetEnumParam, &Test_get_enum);
  o->controller_type = type;
  o->port = kStalePort;
  std::snprintf(o->name, sizeof o->name, "%d", static_cast<int>(r.built.size()));
  r.built.push_back(o);
  return o;
}

inline int32_t Capture_fatal(const char* text) {
  record().fatal_texts.push_back(text != nullptr ? text : "");
  record().number_in_fatal = Get_Current_Controller_Number_export();
  return 0;
}

// Folder of the stub libraries beside the test program.
inline std::string Stub_folder(const char* name) {
  return os::module_folder(reinterpret_cast<const void*>(&Stub_folder)) + "/stubs/" + name;
}
// An address inside the stub library lib<file>.so of folder bin/stubs/<folder>.
inline const void* Stub_anchor(const char* folder, const char* file) {
  std::string path = Stub_folder(folder) + "/lib" + file + ".so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << path << ": " << dlerror();
  if (library == nullptr) return nullptr;
  return dlsym(library, "Stub_anchor");
}
inline const void* Full_stub_anchor() { return Stub_anchor("wendel_full", "Wendel"); }

// Every test starts without a manager, with the chip database taken from the
// complete stub, the test constructor in the table under `type`, and the
// fatal callback captured.
class ManagerFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kTestType = 10;

  void SetUp() override {
    record() = Record{};
    Destroy_controller_manager();
    Set_chip_database_anchor(Full_stub_anchor());
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, &Capture_fatal);
    saved_ = Replace_controller_constructor(kTestType, &Test_constructor);
  }
  void TearDown() override {
    Destroy_controller_manager();
    Replace_controller_constructor(kTestType, saved_);
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_chip_database_anchor(nullptr);
  }
  // Creates the manager (bound to the complete stub) and checks it.
  void Create_manager() { ASSERT_EQ(Create_controllermanager_export(), 1); }
  // The listed objects in list order.
  static std::vector<Controller_object*> List() {
    std::vector<Controller_object*> v;
    Controller_manager* m = Get_controller_manager();
    for (Controller_object* o = m ? m->list_head : nullptr; o != nullptr; o = o->next) v.push_back(o);
    return v;
  }

 private:
  Controller_constructor saved_ = nullptr;
};

}  // namespace vx_test
