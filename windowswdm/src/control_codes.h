#pragma once
// The driver's I/O control codes: one table drives dispatch, the size checks
// and the request fuzzer.
#include <cstddef>
#include <cstdint>

#include "kernel/kernel.h"

namespace kvwdm2k {

struct Device_extension;

// What a handler sees of a control request.
struct Control_request {
  uint32_t code;
  const uint8_t* in;  // input bytes (the system buffer)
  uint32_t in_length;
  uint8_t* out;  // output bytes (the system buffer; null for direct codes)
  uint32_t out_length;
  kn::Mdl* mdl;  // the caller's locked buffer, for direct codes
  uint32_t information;
};

using Control_handler = kn::Status (*)(Device_extension* ext, Control_request& r);

struct Control_code {
  uint16_t function;
  uint8_t method;        // kn::TransferMethod
  bool before_open;      // served while the camera is not open
  uint16_t least_input;  // bytes
  uint16_t least_output;
  const char* name;
  Control_handler handler;
};

constexpr uint32_t code_of(const Control_code& c) {
  return kn::control_code(0x22, c.function, c.method, kn::kFileAnyAccess);
}

extern const Control_code kControlCodes[];
extern const size_t kControlCodeCount;
// The entry for a code; null for a code outside the table.
const Control_code* find_control_code(uint32_t code);

}  // namespace kvwdm2k
