// The default sensor (chip) number of a controller type: for the camera
// heads (types 27 to 36) the chip their family row names, for the Tessmar
// (type 25) its 2048 x 2048 four-port sensor.
#include "core/generic.h"
#include "heads/heads.h"

int32_t Get_default_sensor_type(Controller_object* o) {
  if (o == nullptr) return 0;
  const int32_t type = o->controller_type;
  if (type >= kFirstHeadType && type <= kLastHeadType) return static_cast<int16_t>(Get_default_head_chip(type));
  constexpr int32_t kTypeTessmar = 25, kTessmarSensor = 16;
  if (type == kTypeTessmar) return kTessmarSensor;
  return 0;
}
