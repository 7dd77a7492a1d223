#pragma once
// The simulated installation the demo and the road tests calibrate: one
// Dasku head (type 28, 512 x 512, its EM port at 5 MHz) under the
// calibration light, a bright spot whose gain reaches 1000 at DAC 400 (a
// short sweep), as camera "dasku0" of "lorq.ini".
#include "sim/dasku_light.h"
#include "sim/installation.h"

namespace calvette_util {

inline sim::InstallDescription Lit_head_installation() {
  sim::InstallDescription d;
  sim::InstallDaskuHead h;
  h.type = 28;
  h.chip = sim::dasku_light::kChip512;
  h.rates_em = 0x1000;
  h.serial = "DK-0001";
  h.setpoint = -60.0;
  h.light = sim::dasku_light::Standard(h.chip, 192, 192, sim::dasku_light::Exponential_curve(400, 1000));
  d.dasku.push_back(h);
  d.cameras.push_back({.name = "dasku0", .type = 28, .driver = "zygige", .id = h.serial});
  return d;
}

}  // namespace calvette_util
