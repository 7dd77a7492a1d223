#pragma once
// What the camera-head demos share: the identity of a simulated head on the
// demo network, and the frame wait (virtual time moves on until the head
// reports a new frame; false after a generous real-time limit).
#include <chrono>
#include <thread>

#include "gige/head.h"

#include "core/controller_object.h"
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
