#pragma once
// A tap on a register-level object's slots 316/317 that logs every
// register access the routines make ("W 36=0x82", "R 34") before it goes
// to the port, and the host's message callback that keeps the numbers.
#include <cstdio>
#include <string>
#include <vector>

#include "controllers/register_controller.h"

using Lines = std::vector<std::string>;

inline std::string W(int32_t reg, int32_t value) {
  char t[32];
  std::snprintf(t, sizeof t, "W %d=0x%x", reg, static_cast<unsigned>(value));
  return t;
}
inline std::string R(int32_t reg) { return "R " + std::to_string(reg); }

struct Register_tap {
  static Lines& lines() {
    static Lines l;
    return l;
  }
  static std::vector<int32_t>& messages() {
    static std::vector<int32_t> m;
    return m;
  }
  static int32_t Write(Controller_object* o, int32_t reg, int32_t value) {
    lines().push_back(W(reg, value));
    return Write_port_register_Register(o, reg, value);
  }
  static int32_t Read(Controller_object* o, int32_t reg) {
    lines().push_back(R(reg));
    return Read_port_register_Register(o, reg);
  }
  static int32_t On_message(int32_t, int32_t number) {
    messages().push_back(number);
    return 1;
  }
  // Puts the tap into the object's register slots.
  static void Insert(Controller_object* o) {
    set_slot(o, kWrite_port_register, &Write);
    set_slot(o, kRead_port_register, &Read);
  }
};
