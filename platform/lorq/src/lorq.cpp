// libLorq32: the library's state, the cameras of "lorq.ini", opening and
// closing cameras, the error cell and its texts, the memory blocks and the
// test control.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/discovery.h"
#include "core/exports.h"
#include "lorq_internal.h"
#include "platform/os.h"

namespace lorq {

namespace {

constexpr const char* kIniFile = "lorq.ini";
constexpr size_t kCameraNameBytes = 32;  // a camera name with its terminator
constexpr size_t kTextBytes = 256;

int16_t g_error = kLorqErrNone;

// The test control.
struct Rule {
  bool active = false;
  int16_t code = 0;
  int32_t skip = 0;
  int32_t times = 0;  // < 0: for ever
};
struct Param_answer {
  uint32_t id;
  int16_t attribute;
  int32_t value;
};
struct Control {
  Rule rules[static_cast<int>(Lorq_op::Count)];
  bool answered[static_cast<int>(Lorq_op::Count)] = {};
  int32_t answers[static_cast<int>(Lorq_op::Count)] = {};
  int32_t calls[static_cast<int>(Lorq_op::Count)] = {};
  std::vector<Param_answer> param_answers;
  int32_t fail_allocation_in = 0;  // 0: none
};
Control g_control;
std::set<void*> g_blocks;

const char* const kErrorTexts[] = {
    "No error",
    "The camera access library is not open",
    "No camera of that name or number",
    "The camera could not be opened",
    "Not the handle of an open camera",
    "A pointer argument is null",
    "The camera has no such parameter",
    "The parameter has no such attribute",
    "The parameter cannot be written",
    "The camera refused the value",
    "The camera does not offer the parameter",
    "The region does not fit the sensor",
    "No sequence is set up",
    "The camera failed to take the frames",
    "Out of memory",
    "Not a block of this library",
    "No such error code",
    "The camera failed the request",
    "Failure injected by a test",
};
static_assert(sizeof kErrorTexts / sizeof kErrorTexts[0] == kLorqErrLast + 1, "a text for every code");

// The camera entries of "lorq.ini" as discovery reads them: sections
// "CAMERA_1" on while they have a name; entries of Type 0 are no cameras;
// the list ends after an entry without a driver.
std::vector<Camera> Read_cameras() {
  std::vector<Camera> out;
  for (int n = 1;; ++n) {
    char section[24];
    std::snprintf(section, sizeof section, "CAMERA_%d", n);
    char name[kCameraNameBytes] = "", driver[64] = "";
    os::ini_get_string(section, "name", "", name, sizeof name, kIniFile);
    if (name[0] == '\0') break;
    const auto type = static_cast<int32_t>(os::ini_get_int(section, "Type", 0, kIniFile));
    os::ini_get_string(section, "driver", "", driver, sizeof driver, kIniFile);
    if (type != 0) {
      Camera c;
      c.name = name;
      out.push_back(std::move(c));
    }
    if (driver[0] == '\0') break;
  }
  return out;
}

void Close(Camera& c) {
  End_sequence(c, c.sequence.status);
  c.sequence = Sequence{};
  if (c.object != nullptr) call_slot<int32_t>(c.object, kDestroy);
  c.object = nullptr;
}

int16_t Fail(int16_t code) {
  Set_error(code);
  return 0;
}

}  // namespace

std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

State& Library() {
  static State s;
  return s;
}

void Set_error(int16_t code) { g_error = code; }

Camera* Open_camera(int16_t handle) {
  State& s = Library();
  if (!s.open) {
    Set_error(kLorqErrNotOpen);
    return nullptr;
  }
  if (handle < 0 || static_cast<size_t>(handle) >= s.cameras.size() || s.cameras[handle].object == nullptr) {
    Set_error(kLorqErrBadHandle);
    return nullptr;
  }
  return &s.cameras[handle];
}

bool Injected_failure(Lorq_op op) {
  const int i = static_cast<int>(op);
  ++g_control.calls[i];
  Rule& r = g_control.rules[i];
  if (!r.active) return false;
  if (r.skip > 0) {
    --r.skip;
    return false;
  }
  Set_error(r.code);
  if (r.times > 0 && --r.times == 0) r.active = false;
  return true;
}

bool Chosen_answer(Lorq_op op, int32_t* value) {
  const int i = static_cast<int>(op);
  if (!g_control.answered[i]) return false;
  *value = g_control.answers[i];
  return true;
}

bool Chosen_param_answer(uint32_t id, int16_t attribute, int32_t* value) {
  for (const Param_answer& a : g_control.param_answers)
    if (a.id == id && a.attribute == attribute) {
      *value = a.value;
      return true;
    }
  return false;
}

}  // namespace lorq

using namespace lorq;

VX_EXPORT int16_t Lorq_OpenLibrary() {
  LORQ_CALL(OpenLibrary);
  State& s = Library();
  if (s.open) return 1;
  if (Create_controllermanager_export() == 0) return Fail(kLorqErrNotOpen);
  s.cameras = Read_cameras();
  s.open = true;
  s.sequencing = false;
  return 1;
}

VX_EXPORT int16_t Lorq_CloseLibrary() {
  LORQ_CALL(CloseLibrary);
  State& s = Library();
  if (!s.open) return Fail(kLorqErrNotOpen);
  for (Camera& c : s.cameras) Close(c);
  s.cameras.clear();
  s.open = false;
  s.sequencing = false;
  Destroy_controllermanager_export();
  return 1;
}

VX_EXPORT int16_t Lorq_StartSequencing() {
  LORQ_CALL(StartSequencing);
  State& s = Library();
  if (!s.open) return Fail(kLorqErrNotOpen);
  s.sequencing = true;
  return 1;
}

VX_EXPORT int16_t Lorq_EndSequencing() {
  LORQ_CALL(EndSequencing);
  State& s = Library();
  if (!s.open) return Fail(kLorqErrNotOpen);
  s.sequencing = false;
  return 1;
}

VX_EXPORT int16_t Lorq_GetCameraCount(int16_t* count) {
  LORQ_CALL(CameraCount);
  State& s = Library();
  if (!s.open) return Fail(kLorqErrNotOpen);
  if (count == nullptr) return Fail(kLorqErrNullPointer);
  int32_t chosen = 0;
  *count = Chosen_answer(Lorq_op::CameraCount, &chosen) ? static_cast<int16_t>(chosen)
                                                          : static_cast<int16_t>(s.cameras.size());
  return 1;
}

VX_EXPORT int16_t Lorq_GetCameraName(int16_t number, char* name) {
  LORQ_CALL(CameraName);
  State& s = Library();
  if (!s.open) return Fail(kLorqErrNotOpen);
  if (name == nullptr) return Fail(kLorqErrNullPointer);
  if (number < 0 || static_cast<size_t>(number) >= s.cameras.size()) return Fail(kLorqErrNoCamera);
  std::snprintf(name, kCameraNameBytes, "%s", s.cameras[number].name.c_str());
  return 1;
}

VX_EXPORT int16_t Lorq_OpenCamera(const char* name, int16_t* handle, int16_t mode) {
  LORQ_CALL(OpenCamera);
  State& s = Library();
  if (!s.open) return Fail(kLorqErrNotOpen);
  if (name == nullptr || handle == nullptr) return Fail(kLorqErrNullPointer);
  if (mode != 0) return Fail(kLorqErrOpenFailed);
  size_t n = 0;
  while (n < s.cameras.size() && s.cameras[n].name != name) ++n;
  if (n == s.cameras.size()) return Fail(kLorqErrNoCamera);
  Camera& c = s.cameras[n];
  if (c.object == nullptr) {
    // Each camera is listed under a controller number of its own (its number + 1).
    const auto index = static_cast<int32_t>(n + 1);
    Set_Current_Controller_Number_export(index);
    int32_t status = 0;
    Controller_object* o = Marvale_CreateControllerNvram(1, index, 0, &status);
    if (o == nullptr || (status & (kDiscoveryNoDevice | kDiscoveryNotBuilt)) != 0) {
      if (o != nullptr) call_slot<int32_t>(o, kDestroy);
      return Fail(kLorqErrOpenFailed);
    }
    c.object = o;
    c.shutter_mode = kLorqShutterNormal;
    c.sequence = Sequence{};
  }
  *handle = static_cast<int16_t>(n);
  return 1;
}

VX_EXPORT int16_t Lorq_CloseCamera(int16_t handle) {
  LORQ_CALL(CloseCamera);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  Close(*c);
  return 1;
}

VX_EXPORT int16_t Lorq_GetErrorCode() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return g_error;
}

VX_EXPORT int16_t Lorq_GetErrorText(int16_t code, char* text) {
  LORQ_CALL(ErrorText);
  if (text == nullptr) return Fail(kLorqErrNullPointer);
  if (code < 0 || code > kLorqErrLast) {
    text[0] = '\0';
    return Fail(kLorqErrBadCode);
  }
  std::snprintf(text, kTextBytes, "%s", kErrorTexts[code]);
  return 1;
}

VX_EXPORT int16_t Lorq_SetErrorCode(int16_t code) {
  LORQ_CALL(SetErrorCode);
  g_error = code;
  return 1;
}

VX_EXPORT void* Lorq_Allocate(uint32_t bytes, int16_t flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (Injected_failure(Lorq_op::Allocate)) return nullptr;
  (void)flags;
  if (g_control.fail_allocation_in > 0 && --g_control.fail_allocation_in == 0) {
    Set_error(kLorqErrNoMemory);
    return nullptr;
  }
  void* p = std::calloc(bytes != 0 ? bytes : 1, 1);
  if (p == nullptr) {
    Set_error(kLorqErrNoMemory);
    return nullptr;
  }
  g_blocks.insert(p);
  return p;
}

VX_EXPORT int16_t Lorq_Free(void* block, int16_t flags) {
  LORQ_CALL(Free);
  (void)flags;
  auto it = g_blocks.find(block);
  if (it == g_blocks.end()) return Fail(kLorqErrBadBlock);
  g_blocks.erase(it);
  std::free(block);
  return 1;
}

VX_EXPORT int16_t Lorq_GetParam(int16_t handle, uint32_t id, int16_t attribute, void* value) {
  LORQ_CALL(GetParam);
  if (value == nullptr) return Fail(kLorqErrNullPointer);
  int32_t chosen = 0;
  if (Chosen_param_answer(id, attribute, &chosen)) return Write_chosen(id, attribute, chosen, value) ? 1 : 0;
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  return Get_param(*c, id, attribute, value);
}

VX_EXPORT int16_t Lorq_SetParam(int16_t handle, uint32_t id, const void* value) {
  LORQ_CALL(SetParam);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  if (value == nullptr) return Fail(kLorqErrNullPointer);
  return Set_param(*c, id, value);
}

VX_EXPORT int16_t Lorq_GetCapability(int16_t handle, int16_t* supported) {
  LORQ_CALL(Capability);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  if (supported == nullptr) return Fail(kLorqErrNullPointer);
  int32_t chosen = 0;
  if (Chosen_answer(Lorq_op::Capability, &chosen)) {
    *supported = static_cast<int16_t>(chosen);
    return 1;
  }
  const int32_t type = call_slot<int32_t>(c->object, kGet_controller_type);
  *supported = type == 28 || type == 35 ? 1 : 0;
  return 1;
}

VX_EXPORT int16_t Lorq_GetCameraObject(int16_t handle, void** object) {
  LORQ_CALL(CameraObject);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  if (object == nullptr) return Fail(kLorqErrNullPointer);
  *object = c->object;
  return 1;
}

// ---- Test control --------------------------------------------------------------------------

VX_API void Lorq_fail(Lorq_op op, int16_t code, int32_t skip, int32_t times) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (op < Lorq_op::OpenLibrary || op >= Lorq_op::Count) return;
  g_control.rules[static_cast<int>(op)] = Rule{times != 0, code, skip < 0 ? 0 : skip, times};
}

VX_API void Lorq_answer_param(uint32_t id, int16_t attribute, int32_t value) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  for (Param_answer& a : g_control.param_answers)
    if (a.id == id && a.attribute == attribute) {
      a.value = value;
      return;
    }
  g_control.param_answers.push_back({id, attribute, value});
}

VX_API void Lorq_answer(Lorq_op op, int32_t value) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (op < Lorq_op::OpenLibrary || op >= Lorq_op::Count) return;
  g_control.answered[static_cast<int>(op)] = true;
  g_control.answers[static_cast<int>(op)] = value;
}

VX_API int32_t Lorq_calls(Lorq_op op) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return op >= Lorq_op::OpenLibrary && op < Lorq_op::Count ? g_control.calls[static_cast<int>(op)] : 0;
}

VX_API int32_t Lorq_open_blocks() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return static_cast<int32_t>(g_blocks.size());
}

VX_API void Lorq_fail_allocation(int32_t nth) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  g_control.fail_allocation_in = nth > 0 ? nth : 1;
}

VX_API void Lorq_reset_control() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  g_control = Control{};
}

VX_API int32_t Lorq_open_cameras() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  int32_t n = 0;
  for (const Camera& c : Library().cameras) n += c.object != nullptr ? 1 : 0;
  return n;
}
