#include "fake_lorq.h"

#include <cstdio>
#include <cstring>

#include "core/generic.h"
#include "lorq/lorq.h"

namespace fake_lorq {
namespace {

Library g_library;

Camera* of_object(Controller_object* o) { return static_cast<Camera*>(o->private_block); }

int32_t Is_avail(Controller_object* o, int32_t code, Parameter_info* info) {
  *info = {};
  auto it = of_object(o)->controller_params.find(code);
  if (it == of_object(o)->controller_params.end() || !it->second.offered) return 0;
  info->current = it->second.current;
  return 1;
}
int32_t Sensor(Controller_object* o) { return of_object(o)->sensor; }
int32_t Type(Controller_object* o) { return of_object(o)->controller_type; }
int32_t Write_register(Controller_object* o, int32_t reg, int32_t value) {
  of_object(o)->registers[reg] = value;
  of_object(o)->register_writes.push_back({reg, value});
  return 1;
}
int32_t Read_register(Controller_object* o, int32_t reg) { return of_object(o)->registers[reg]; }

// Records the call; answers false (leaving a code in the cell) when a
// failure was asked for.
bool enter(const std::string& name, const std::string& detail = "") {
  g_library.calls.push_back(detail.empty() ? name : name + " " + detail);
  auto it = g_library.fail.find(name);
  if (it == g_library.fail.end() || it->second == 0) return true;
  --it->second;
  g_library.error = g_library.next_error++;
  return false;
}

std::string param_text(uint32_t id, int attribute) {
  char t[32];
  std::snprintf(t, sizeof t, "0x%08X/%d", id, attribute);
  return t;
}

}  // namespace

Library& library() { return g_library; }

void reset() { g_library = Library{}; }

Camera& add_camera(const std::string& name, int32_t type, int32_t sensor) {
  auto c = std::make_unique<Camera>();
  c->name = name;
  c->handle = static_cast<int16_t>(g_library.cameras.size());
  c->controller_type = type;
  c->sensor = sensor;
  c->controller_params = {{301, {true, 1.0}}, {348, {true, 12262026.0}}, {349, {true, -85.0}}};
  c->params[{kLorqParamEmGain, kLorqAttrAvailable}] = 1;
  c->params[{kLorqParamSetpoint, kLorqAttrAccess}] = 2;
  c->params[{kLorqParamTemperature, kLorqAttrAccess}] = 1;
  c->object.reset(new Controller_object{});
  c->object->private_block = c.get();
  set_slot(c->object.get(), kIsAvail, &Is_avail);
  set_slot(c->object.get(), kGet_sensor_type, &Sensor);
  set_slot(c->object.get(), kGet_controller_type, &Type);
  set_slot(c->object.get(), kWrite_port_register, &Write_register);
  set_slot(c->object.get(), kRead_port_register, &Read_register);
  g_library.cameras.push_back(std::move(c));
  return *g_library.cameras.back();
}

Camera* camera(int16_t handle) {
  if (handle < 0 || handle >= static_cast<int>(g_library.cameras.size())) return nullptr;
  return g_library.cameras[handle].get();
}

void fail_next(const std::string& call, int times) { g_library.fail[call] = times; }

int count_calls(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : g_library.calls) n += c.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace fake_lorq

using namespace fake_lorq;

VX_EXPORT int16_t Lorq_GetCameraName(int16_t number, char* name) {
  if (!enter("GetCameraName")) return 0;
  Camera* c = camera(number);
  if (c == nullptr) return 0;
  std::snprintf(name, 32, "%s", c->name.c_str());
  return 1;
}

VX_EXPORT int16_t Lorq_OpenCamera(const char* name, int16_t* handle, int16_t mode) {
  if (!enter("OpenCamera", name)) return 0;
  for (auto& c : g_library.cameras)
    if (c->name == name) {
      c->open = true;
      *handle = c->handle;
      return 1;
    }
  g_library.error = g_library.next_error++;
  return 0;
}

VX_EXPORT int16_t Lorq_CloseCamera(int16_t handle) {
  if (g_library.close_touches_error) g_library.error = 999;
  if (!enter("CloseCamera", std::to_string(handle))) return 0;
  Camera* c = camera(handle);
  if (c == nullptr) return 0;
  c->open = false;
  return 1;
}

VX_EXPORT int16_t Lorq_GetErrorCode() { return g_library.error; }

VX_EXPORT int16_t Lorq_SetErrorCode(int16_t code) {
  g_library.error = code;
  return 1;
}

VX_EXPORT int16_t Lorq_GetParam(int16_t handle, uint32_t id, int16_t attribute, void* value) {
  if (!enter("GetParam", param_text(id, attribute))) return 0;
  Camera* c = camera(handle);
  if (c == nullptr) return 0;
  auto it = c->params.find({id, attribute});
  const int16_t v = static_cast<int16_t>(it == c->params.end() ? 0 : it->second);
  std::memcpy(value, &v, 2);
  return 1;
}

VX_EXPORT int16_t Lorq_SetParam(int16_t handle, uint32_t id, const void* value) {
  int16_t v = 0;
  std::memcpy(&v, value, 2);
  if (!enter("SetParam", param_text(id, 0) + "=" + std::to_string(v))) return 0;
  Camera* c = camera(handle);
  if (c == nullptr) return 0;
  c->params[{id, kLorqAttrCurrent}] = v;
  return 1;
}

VX_EXPORT int16_t Lorq_GetCapability(int16_t handle, int16_t* supported) {
  if (!enter("GetCapability")) return 0;
  Camera* c = camera(handle);
  if (c == nullptr) return 0;
  *supported = c->capability;
  return 1;
}

VX_EXPORT int16_t Lorq_GetCameraObject(int16_t handle, void** object) {
  if (!enter("GetCameraObject")) return 0;
  Camera* c = camera(handle);
  if (c == nullptr || !c->has_object) return 0;
  *object = c->object.get();
  return 1;
}

// The calls the plug-in's camera code above does not make: recorded, and
// answered as a library without cameras to sequence would answer them.
VX_EXPORT int16_t Lorq_OpenLibrary() { return enter("OpenLibrary") ? 1 : 0; }
VX_EXPORT int16_t Lorq_CloseLibrary() { return enter("CloseLibrary") ? 1 : 0; }
VX_EXPORT int16_t Lorq_StartSequencing() { return enter("StartSequencing") ? 1 : 0; }
VX_EXPORT int16_t Lorq_EndSequencing() { return enter("EndSequencing") ? 1 : 0; }
VX_EXPORT int16_t Lorq_GetCameraCount(int16_t* count) {
  if (!enter("GetCameraCount")) return 0;
  *count = static_cast<int16_t>(g_library.cameras.size());
  return 1;
}
VX_EXPORT int16_t Lorq_GetErrorText(int16_t code, char* text) {
  std::snprintf(text, 256, "fake error %d", code);
  return 1;
}
VX_EXPORT void* Lorq_Allocate(uint32_t bytes, int16_t flags) {
  return enter("Allocate") ? ::operator new(bytes) : nullptr;
}
VX_EXPORT int16_t Lorq_Free(void* block, int16_t flags) {
  if (!enter("Free")) return 0;
  ::operator delete(block);
  return 1;
}
VX_EXPORT int16_t Lorq_SetupSequence(int16_t handle, int16_t frames, int16_t region_count,
                                     const Lorq_region* regions, int16_t mode, uint32_t exposure,
                                     uint32_t* byte_size) {
  enter("SetupSequence");
  g_library.error = g_library.next_error++;
  return 0;
}
VX_EXPORT int16_t Lorq_StartSequence(int16_t handle, void* buffer) {
  enter("StartSequence");
  g_library.error = g_library.next_error++;
  return 0;
}
VX_EXPORT int16_t Lorq_GetSequenceStatus(int16_t handle, int16_t* status, uint32_t* bytes) {
  if (!enter("GetSequenceStatus")) return 0;
  *status = kLorqStatusFailed;
  return 1;
}
VX_EXPORT int16_t Lorq_AbortSequence(int16_t handle, int16_t mode) { return enter("AbortSequence") ? 1 : 0; }
