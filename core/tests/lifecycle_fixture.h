#pragma once
// Shared set-up of the interface, lifecycle and setter tests: a controller
// object on the generic base, the host's message-by-number callback
// recorded, and everything the object bound released at the end.
#include <gtest/gtest.h>

#include <vector>

#include "core/controller_object.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/memory.h"
#include "platform/os.h"

struct Reported {
  int32_t severity, number;
  bool operator==(const Reported& r) const { return severity == r.severity && number == r.number; }
};

inline std::vector<Reported>& Reports() {
  static std::vector<Reported> reports;
  return reports;
}
inline int32_t Record_report(int32_t severity, int32_t number) {
  Reports().push_back({severity, number});
  return 0;
}

class GenericObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    Vantix_Initialize_Error_CallBacks(&Record_report, nullptr, nullptr);
    Reports().clear();
    o = New_object();
  }
  void TearDown() override {
    for (Controller_object* x : objects_) {
      Release_interface_binding(x);
      Free_memory(x);
    }
    objects_.clear();
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_gige_device_table(nullptr, 0);
    os::use_virtual_clock(false);
  }
  Controller_object* New_object() {
    auto* x = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    EXPECT_NE(x, nullptr);
    Install_methods_Generic(x);
    // Harmless once the install routine stores these itself.
    Install_methods_Lifecycle(x);
    objects_.push_back(x);
    return x;
  }
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  // The one report since the last call, or {0, 0}; clears the record.
  Reported Last_report() {
    Reported r{0, 0};
    if (!Reports().empty()) r = Reports().back();
    EXPECT_LE(Reports().size(), 1u) << "more than one report";
    Reports().clear();
    return r;
  }

  Controller_object* o = nullptr;
  std::vector<Controller_object*> objects_;
};
