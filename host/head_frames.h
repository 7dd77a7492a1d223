#pragma once
// What the camera-head demos share: the identity of a simulated head on the
// demo network, and the frame wait (virtual time moves on until the head
// reports a new frame; false after a generous real-time limit).
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "gige/head.h"

#include "core/controller_object.h"
#include "core/discovery.h"
#include "datacollect/kelda.h"
#include "platform/os.h"

inline bool Wait_for_head_frame(Controller_object* o) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  call_slot<int32_t>(o, kClear_frame_status);
  while ((call_slot<int32_t>(o, kCheck_data) & kStatusNewFrame) == 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    os::advance_clock(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

// Waits for the next frame, copies its 16-bit pixels and unlocks it; false
// when none came or it could not be locked.
inline bool Take_head_frame(Controller_object* o, std::vector<uint16_t>* pixels) {
  void* frame = nullptr;
  int32_t bytes = 0;
  if (!Wait_for_head_frame(o) || call_slot<int32_t>(o, kLock_frame_data, &frame, &bytes) != 1 || frame == nullptr)
    return false;
  const auto* px = static_cast<const uint16_t*>(frame);
  pixels->assign(px, px + bytes / 2);
  call_slot<int32_t>(o, kUnlock_frame_data);
  return true;
}

// The host's own buffer takes the frames (its 16-bit pixels).
inline void Use_host_buffer(Controller_object* o, std::vector<uint16_t>& buffer) {
  auto* dc = static_cast<Datacollect_object*>(o->datacollect);
  Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc, kDcUserBuffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer.data())));
  Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(buffer.size() * 2));
}

// Opens the head on the GigE interface (the newest camera the finder
// listed) and attaches its port; says so and answers false when it cannot.
inline bool Open_head_on_gige(Controller_object* o) {
  int32_t cameras = 0;
  Gige_devices(&cameras);
  const int32_t opened = call_slot<int32_t>(o, kSet_interface_type, kInterfaceGige, cameras > 0 ? cameras : 1);
  if (opened == 1 && call_slot<int32_t>(o, kAttach_port, int32_t{0}) == 1) return true;
  printf("  the head could not be opened on the GigE interface (%d)\n", opened);
  return false;
}

inline gige::HeadIdentity Demo_head_identity(const char* mac, const char* ip) {
  gige::HeadIdentity id;
  id.mac_address = mac;
  id.ip_address = ip;
  id.adapter_id = "{demo-adapter}";
  id.adapter_ip = "[192.0.2.1]";
  id.adapter_mask = "[255.255.255.0]";
  id.access_mode = 3;
  return id;
}
