// The family table of the camera heads: one row per type code 27 to 36,
// read by every per-type dispatcher. The families fill their rows with their
// own hooks and step lists; until then a row builds with the base CSC record,
// the head code and the mark-all values of its family, and the base steps.
#include "dasku/dasku.h"
#include "gulta/gulta.h"
#include "oskavel/oskavel.h"
#include "zor/zor.h"
#include "yarvane/yarvane.h"
#include "heads/heads.h"
#include "karvok/karvok.h"
#include "zor/zor1d.h"

namespace {

// The base steps in their usual order.
const Program_step kBaseSteps[] = {
    {Update_mask::Hardware, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED", Step_adc_speed},
    {Update_mask::Hardware, kHwIntrapixel, "DAC: UPDATE_INTRAPIX", Step_intrapixel},
    {Update_mask::Hardware, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME", Step_shutter_comp},
    {Update_mask::Readout, kRoRoi, "DAC: UPDATE_ROI", Step_roi},
    {Update_mask::Hardware, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN", Step_pre_clean},
    {Update_mask::Hardware, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN", Step_clean},
    {Update_mask::Hardware, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN", Step_cont_clean},
    {Update_mask::Hardware, kHwExpoCleanPattern, "DAC: UPDATE_EXPO_CLN_PTTN", Step_expo_clean},
    {Update_mask::Readout, kRoExposure, "DAC: UPDATE_EXPOSURE", Step_exposure},
    {Update_mask::Readout, kRoCleans, "DAC: UPDATE_CLEANS", Step_cleans},
    {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "DAC: UPDATE_TIMING_MODE", Step_timing_mode},
    {Update_mask::Readout, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT", Step_frame_count},
    {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature},
    {Update_mask::Hardware, kHwFanControl, "UPDATE_FAN_CTRL", Step_fan},
    {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out},
};
constexpr Program_steps kBase{kBaseSteps, static_cast<int32_t>(sizeof kBaseSteps / sizeof kBaseSteps[0])};

// A family's own row, with the default chip of the type.
Head_family_row Gulta_row() {
  Head_family_row r = Gulta_family_row();
  r.default_chip = 98;
  return r;
}

Head_family_row Karvok_row() {
  Head_family_row r = Karvok_family_row();
  r.default_chip = 171;
  return r;
}

Head_family_row Zor1D_row() {
  Head_family_row r = Zor1D_family_row();
  r.default_chip = 95;
  return r;
}

Head_family_row SkvLN_row() {
  Head_family_row r = SkvLN_family_row();
  r.default_chip = 180;
  return r;
}

Head_family_row Base_row() {
  Head_family_row r{};
  r.type = 27;
  r.family_word = "Common";
  r.program = kBase;
  return r;
}

// The default chips: the first chip of the table that carries the type's
// support bit.
Head_family_row g_rows[kLastHeadType - kFirstHeadType + 1] = {
    Base_row(),
    Dasku_family_row(28),
    Yarvane_family_row(),
    Karvok_row(),
    ZorV_family_row(31),
    Gulta_row(),
    Zor1D_row(),
    SkvLN_row(),
    Dasku_family_row(35),
    ZorV_family_row(36),
};

}  // namespace

Head_family_row* Head_family(int32_t type) {
  if (type < kFirstHeadType || type > kLastHeadType) return nullptr;
  return &g_rows[type - kFirstHeadType];
}

Head_family_row* Head_family_of(const Controller_object* o) {
  return o != nullptr ? Head_family(o->controller_type) : nullptr;
}

Program_steps Base_program_steps() { return kBase; }

int32_t Get_default_head_chip(int32_t type) {
  const Head_family_row* r = Head_family(type);
  return r != nullptr ? r->default_chip : 0;
}
