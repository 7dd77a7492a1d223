// Test glue: puts a simulated GigE head into the controller manager's GigE
// device table as the device finder would (first text IP, second MAC, the
// identifier, the adapter).
#pragma once

#include <algorithm>
#include <cstring>

#include "core/lifecycle.h"
#include "gige/head.h"

namespace sim {

inline GigE_device_entry Gige_device_entry(const gige::HeadIdentity& id) {
  GigE_device_entry e{};
  std::memcpy(e.first_text, id.ip_address.data(), std::min(id.ip_address.size(), sizeof e.first_text - 1));
  std::memcpy(e.second_text, id.mac_address.data(), std::min(id.mac_address.size(), sizeof e.second_text - 1));
  e.device_id = id.access_mode;
  std::memcpy(e.long_text, id.adapter_id.data(), std::min(id.adapter_id.size(), sizeof e.long_text - 1));
  return e;
}

// The table holds this one head.
inline void Publish_gige_head(const gige::HeadIdentity& id) {
  const GigE_device_entry e = Gige_device_entry(id);
  Set_gige_device_table(&e, 1);
}

}  // namespace sim
