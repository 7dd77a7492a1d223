// The host program: it loads the system the way the imaging application does,
// registers its error callbacks, creates the controller manager and a
// controller object, and prints what the libraries report.
#include <cstdio>
#include <cstring>
#include <vector>

#include "chipdb/wendel.h"
#include "core/controller_object.h"
#include "core/errors.h"
#include "core/exports.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/memory.h"

int Run_kx133_demo();  // kx133_demo.cpp
int Run_head_demo();   // head_demo.cpp
int Run_gulta_demo();  // gulta_demo.cpp
int Run_dasku_demo();  // dasku_demo.cpp
int Run_kx138_demo();  // kx138_demo.cpp
int Run_fv131_demo();  // fv131_demo.cpp
int Run_halden_demo();  // halden_demo.cpp
int Run_kx120_demo();  // kx120_demo.cpp
int Run_tessmar_demo();  // tessmar_demo.cpp
int Run_yarvane_demo();  // yarvane_demo.cpp

namespace {

int32_t On_message_id(int32_t severity, int32_t number) {
  char text[200];
  Load_message_text(number, text, sizeof text);
  printf("  [warning] severity %d, message %d: %s\n", severity, number, text);
  return 1;
}

int32_t On_message_text(int32_t severity, const char* text) {
  printf("  [message] severity %d: %s\n", severity, text ? text : "");
  return 1;
}

int32_t On_fatal(const char* text) {
  printf("  [fatal] %s\n", text ? text : "");
  return 1;
}

void Print_versions() {
  printf("Library versions:\n");
  for (int32_t selector = 1; selector <= 29; ++selector) {
    char text[64] = {0};
    uint32_t number = 0;
    if (Get_DLLVersionString_export(selector, text) && text[0] != '\0') {
      Get_DLLVersion_export(selector, &number);
      printf("  %2d  %-24s %u\n", selector, text, number);
    }
  }
}

void Print_long(Controller_object* object, const char* label, int32_t code) {
  int32_t value = 0;
  if (call_slot<int32_t>(object, kGetLongParam, code, &value))
    printf("  %-28s %d\n", label, value);
  else
    printf("  %-28s (not answered)\n", label);
}

// Opens the generic object on the demo interface, takes a few frames and
// prints their statistics. The generic base starts no controller of its own,
// so the demo asks for a start of the data path only.
void Take_demo_frames(Controller_object* object) {
  constexpr int32_t kRows = 240, kColumns = 320, kFrames = 4;
  printf("Demo interface, %d x %d pixels of 16 bits:\n", kRows, kColumns);
  if (call_slot<int32_t>(object, kSet_interface_type, kInterfaceDemo, uint32_t{0}) != 1 ||
      call_slot<int32_t>(object, kAttach_port, object->device_address) != 1 ||
      call_slot<int32_t>(object, kCheck_controller) != 1) {
    printf("  the demo interface could not be set up\n");
    return;
  }
  call_slot<int32_t>(object, kSet_sensor_rows, kRows);
  call_slot<int32_t>(object, kSet_sensor_columns, kColumns);
  call_slot<int32_t>(object, kSet_no_controller_start, int32_t{1});
  if (call_slot<int32_t>(object, kInitialize) != 1 || call_slot<int32_t>(object, kStart_acquisition) != 1) {
    printf("  the acquisition could not be started\n");
    return;
  }
  const size_t pixels = static_cast<size_t>(call_slot<int32_t>(object, kGet_image_size_y)) *
                        static_cast<size_t>(call_slot<int32_t>(object, kGet_image_size_x));
  std::vector<uint16_t> frame(pixels);
  for (int n = 1; n <= kFrames; ++n) {
    if (call_slot<void*>(object, kRead_frame, static_cast<void*>(frame.data())) == nullptr) {
      printf("  frame %d: none\n", n);
      continue;
    }
    uint32_t lo = 0xFFFF, hi = 0;
    double sum = 0;
    for (uint16_t v : frame) {
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      sum += v;
    }
    printf("  frame %d: %zu pixels, min %u, max %u, mean %.2f\n", n, pixels, lo, hi,
           pixels ? sum / static_cast<double>(pixels) : 0.0);
  }
  call_slot<int32_t>(object, kStop_acquisition);
}

}  // namespace

int main() {
  Vantix_Initialize_Error_CallBacks(On_message_id, On_message_text, On_fatal);
  if (!Create_controllermanager_export()) {
    printf("The controller manager could not be created.\n");
    return 1;
  }
  Print_versions();
  printf("Sensors the chip database supports for a KX133: %d\n", Wendel_GetNumOfSupportedCCD(10));

  // A bare controller object on the generic base, as every family constructor
  // starts it.
  auto* object = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
  if (object == nullptr) {
    printf("No memory for a controller object.\n");
    Destroy_controllermanager_export();
    return 1;
  }
  Install_methods_Generic(object);
  printf("Generic controller object:\n");
  printf("  %-28s \"%.*s\"\n", "name", static_cast<int>(kNameBytes), object->name);
  printf("  %-28s %d\n", "interface type", object->interface_type);
  printf("  %-28s %d\n", "device address", object->device_address);
  Print_long(object, "cleanscans (97)", 97);
  Print_long(object, "message-box switch (240)", 240);
  Take_demo_frames(object);
  // The generic base's destroy slot releases nothing; a family's does.
  Release_interface_binding(object);
  if (slot_installed(object, kDestroy))
    call_slot<int32_t>(object, kDestroy);
  else
    Free_memory(object);

  Run_kx133_demo();
  Run_head_demo();
  Run_gulta_demo();
  Run_dasku_demo();
  Run_yarvane_demo();
  Run_kx138_demo();
  Run_halden_demo();
  Run_kx120_demo();
  Run_fv131_demo();
  Run_tessmar_demo();
  Destroy_controllermanager_export();
  printf("Done.\n");
  return 0;
}
