// The controller manager: the process's one list of controller objects, the
// current controller number and the current object, and the operations that
// discovery and the families use on them.
#include <cstring>

#include "core/errors.h"
#include "core/manager.h"
#include "core/memory.h"
#include "platform/device.h"

namespace {

Controller_manager* g_manager = nullptr;
Controller_object* g_current = nullptr;  // follows the list head

// Data-collection parameter 8: the collection mode.
constexpr int32_t kDatacollectModeParam = 8;

constexpr int32_t kAccessModeNormal = 1;
constexpr int32_t kAccessModeSpecial = 9999;

}  // namespace

int32_t Create_controller_manager() {
  if (g_manager != nullptr) return 0;
  auto* manager = static_cast<Controller_manager*>(Alloc_memory(sizeof(Controller_manager)));
  if (manager == nullptr) {
    Fatal_message_id(66);
    return 0;
  }
  std::memset(manager, 0, sizeof *manager);
  manager->list_head = nullptr;
  manager->access_mode = kAccessModeNormal;
  manager->reserved = 0;
  manager->current_controller_number = 1;
  manager->device_count = 1;
  g_manager = manager;
  g_current = nullptr;
  // The record is complete before the binding, whose failure reaches the
  // host's fatal callback.
  return Bind_chip_database();
}

int32_t Destroy_controller_manager() {
  if (g_manager == nullptr) return 1;
  Controller_object* object = g_manager->list_head;
  while (object != nullptr) {
    // The Destroy slot frees the object (and unlinks it): take its link first.
    Controller_object* next = object->next;
    if (slot_installed(object, kDestroy)) call_slot<int32_t>(object, kDestroy);
    object = next;
  }
  Controller_manager* manager = g_manager;
  g_manager = nullptr;
  g_current = nullptr;
  Free_memory(manager);
  return 1;
}

Controller_manager* Get_controller_manager() { return g_manager; }

Controller_object* Get_current_controller() { return g_current; }

Controller_object* Find_controller(int32_t type, int32_t number) {
  if (g_manager == nullptr) return nullptr;
  for (Controller_object* o = g_manager->list_head; o != nullptr; o = o->next)
    if (o->controller_type == type && o->controller_number == number) return o;
  return nullptr;
}

int32_t Count_controllers() {
  if (g_manager == nullptr) return 0;
  int32_t n = 0;
  for (Controller_object* o = g_manager->list_head; o != nullptr; o = o->next) ++n;
  return n;
}

bool Move_controller_to_head(Controller_object* object) {
  if (g_manager == nullptr || object == nullptr) return false;
  Controller_object** link = &g_manager->list_head;
  while (*link != nullptr && *link != object) link = &(*link)->next;
  if (*link == nullptr) return false;
  *link = object->next;
  object->next = g_manager->list_head;
  g_manager->list_head = object;
  g_current = object;
  return true;
}

Controller_object* Find_current_number_controller() {
  if (g_manager == nullptr) return nullptr;
  for (Controller_object* o = g_manager->list_head; o != nullptr; o = o->next)
    if (o->controller_number == g_manager->current_controller_number) return o;
  return nullptr;
}

void Set_device_count_word(int32_t value) {
  if (g_manager != nullptr) g_manager->device_count = value;
}
int32_t Get_device_count_word() { return g_manager != nullptr ? g_manager->device_count : 0; }
void Set_multi_device_word(int32_t value) {
  if (g_manager != nullptr) g_manager->multi_device = value;
}
int32_t Get_multi_device_word() { return g_manager != nullptr ? g_manager->multi_device : 0; }

bool Set_manager_name(const char* path) {
  if (g_manager == nullptr || path == nullptr) return false;
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  const char* end = std::strrchr(start, '.');
  if (end == nullptr) end = start + std::strlen(start);
  size_t n = static_cast<size_t>(end - start);
  if (n > sizeof g_manager->name - 1) n = sizeof g_manager->name - 1;
  std::memcpy(g_manager->name, start, n);
  g_manager->name[n] = '\0';
  return true;
}

bool Set_datacollect_mode_all(int32_t value) {
  if (g_manager == nullptr || g_manager->list_head == nullptr) return false;
  for (Controller_object* o = g_manager->list_head; o != nullptr; o = o->next)
    if (o->datacollect != nullptr) Datacollect_set_long_param(o->datacollect, kDatacollectModeParam, value);
  return true;
}

int32_t Set_access_mode(int32_t mode) {
  if (g_manager == nullptr) {
    Fatal_message_id(69);
    return 0;
  }
  if (mode != kAccessModeNormal && mode != kAccessModeSpecial) {
    Fatal_message_id(68);
    return 0;
  }
  g_manager->access_mode = mode;
  return 1;
}

int32_t Manager_zero_query() { return 0; }

void Unlink_controller(Controller_object* object) {
  if (g_manager == nullptr || object == nullptr) return;
  Controller_object** link = &g_manager->list_head;
  while (*link != nullptr && *link != object) link = &(*link)->next;
  if (*link != nullptr) *link = object->next;
  g_current = g_manager->list_head;
}

int32_t Get_os_platform() { return static_cast<int32_t>(os::system_version().platform); }

// ---- Linking a new object (the factory's step) ----------------------------------
// Defined here, beside the list, so that the factory only chooses constructors.
void Link_new_controller(Controller_object* object) {
  Controller_manager* m = g_manager;
  if (m == nullptr || object == nullptr) return;
  const int32_t number = object->controller_number;
  Controller_object* prev = nullptr;
  Controller_object* old = m->list_head;
  while (old != nullptr && old->controller_number != number) {
    prev = old;
    old = old->next;
  }
  if (old == nullptr) {
    // No object has the number: append (an empty list makes it the head).
    object->next = nullptr;
    if (prev == nullptr) {
      m->list_head = object;
      g_current = object;
    } else {
      prev->next = object;
    }
    return;
  }
  // Replace the object of the same number in its place. Its Destroy slot may
  // unlink and free it: take its link first and touch it no more afterwards.
  Controller_object* next = old->next;
  if (slot_installed(old, kDestroy)) call_slot<int32_t>(old, kDestroy);
  object->next = next;
  if (prev == nullptr) {
    m->list_head = object;
    g_current = object;
  } else {
    prev->next = object;
  }
}
