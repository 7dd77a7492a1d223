// The calls of the manager and the exports into the data-collection library.
#include "core/manager.h"
#include "datacollect/kelda.h"

// Adapts the untyped pointers and signed words of the core to the types Kelda32 takes, and returns
// the library's result as a signed word. The casts verify nothing, so datacollect must point to a
// Datacollect_object.
int32_t Datacollect_set_port(void* datacollect, void* port) {
  return static_cast<int32_t>(
      Kelda_SetPhysicalPort(static_cast<Datacollect_object*>(datacollect), static_cast<Physical_port*>(port)));
}

int32_t Datacollect_set_long_param(void* datacollect, int32_t parameter, int32_t value) {
  return static_cast<int32_t>(Kelda_SetLongParam(static_cast<Datacollect_object*>(datacollect),
                                                 static_cast<uint32_t>(parameter), static_cast<uint32_t>(value)));
}

// The library writes straight into the caller's word, so 0xFFFFFFFF reads back as -1.
int32_t Datacollect_get_long_param(void* datacollect, int32_t parameter, int32_t* value) {
  return static_cast<int32_t>(Kelda_GetLongParam(static_cast<Datacollect_object*>(datacollect),
                                                 static_cast<uint32_t>(parameter), reinterpret_cast<uint32_t*>(value)));
}
