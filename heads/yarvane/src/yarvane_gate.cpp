// The intensifier boards: the GPM board (gate pulses, intensifier gain and
// input voltage), the timing-generator board's trigger and bracket-lead
// registers, the optional gate board's busy wait, the family's start and
// stop of the controller with the error bits found at stop.
#include "diag/diag_heads.h"
#include "yarvane/yarvane.h"

using O = Controller_object;

namespace {
// Writes the intensifier and timing-generator board registers from pending bits. Each row of the
// two update tables ties a bit of the extension record's mask to a step, and Run_ext_updates hands
// the rows to the shared runner. The steps take their values from the extension record; those for
// the GPM board go through small writers that report success without any register access while
// gpm_enabled is 0. Start and stop call the control writer directly, so they need no pending bit,
// and stop also folds the error registers into the status.
constexpr int32_t kGateBoardBusyReads = 1024;
constexpr uint32_t kGateBoardBusy = 0x23;
constexpr uint32_t kTgRun = 0x0200, kTgTriggerMode = 0x0010;

// While this holds, the input voltage step writes nothing and the control writer leaves the gating
// bit as the board has it.
bool Hold(const Yarvane_ext_record* x) { return x->hold != 0 && x->gpm_marker_set == 0; }

// Read, change, write back, so the register's other bits survive: 0x0001 with bits 0x0010 switched
// on goes back as 0x0011. A negative read counts as failure and nothing is written.
int32_t Set_register_bits(uint32_t reg, uint32_t bits, bool on, Physical_port* port) {
  const int32_t v = Read_camera_register(reg, 0, port);
  if (v < 0) return 0;
  const uint32_t w = on ? (static_cast<uint32_t>(v) | bits) : (static_cast<uint32_t>(v) & ~bits);
  return Write_camera_register(reg, w & 0xFFFF, port);
}

int32_t Gpm_ctrl_step(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  const int32_t r = Write_gpm_ctrl_Yarvane(x->gpm_enabled, 0, 1, x->gating_enable, Hold(x) ? 1 : 0, Head_port(o));
  if (x->gating_enable != 0 && x->gate_board_kind == 2) {
    int32_t bits = 0;
    // The reads follow each other without a pause, so the wait is bounded by 1024 register reads,
    // not by a time.
    for (int32_t i = 0; i < kGateBoardBusyReads; ++i) {
      bits = Read_camera_register(kRegYvGateStatus, kGateBoardBusy, Head_port(o));
      if (bits == 0) break;
    }
    // A board still busy after the last read is only logged; the step's result stays that of the
    // control write.
    if (bits != 0) Log_failed_init_step(o, kYvExtGpmCtrl, bits, "UPDATE_GPM_CTRL OPTION BD. ERROR");
  }
  return r;
}
int32_t Iit_value(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  return x->raw_iit_dac != 0 ? x->iit_gain : Iit_dac_from_gain_Yarvane(x->iit_gain, 100.0);
}
int32_t Iit_gain_step(O* o) {
  return Write_gpm_iit_dac_Yarvane(Yarvane_ext(o)->gpm_enabled, Iit_value(o), Head_port(o));
}
int32_t Input_voltage_value(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  return x->gating_enable != 0 ? x->defaults_words[3] : x->defaults_words[2];
}
int32_t Input_voltage_step(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  // Reports success although the voltage was not written.
  if (Hold(x)) return 1;
  return Write_gpm_inp_vol_Yarvane(x->gpm_enabled, Input_voltage_value(o), Head_port(o));
}

int32_t Trigger_mode_step(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  Physical_port* port = Head_port(o);
  const bool tg = x->gate_mode == 2;
  if (tg) {
    if (Write_camera_register(kRegYvBtgTrgCtrl, kBtgTriggerControl, port) == 0) {
      Log_failed_init_step(o, kYvExtTriggerMode, kBtgTriggerControl, "UPDATE_BTG_MODE: RG_BTG_TRG_CTRL");
      return 0;
    }
    const int32_t source = Read_camera_register(kRegYvBtgTrgSrc, 0, port);
    // Only the low three bits are replaced, by 4: a source register of 0x0013 is written back as
    // 0x0014.
    if (source < 0 ||
        Write_camera_register(kRegYvBtgTrgSrc, (static_cast<uint32_t>(source) & ~7u & 0xFFFF) | 4, port) == 0) {
      Log_failed_init_step(o, kYvExtTriggerMode, kRegYvBtgTrgSrc, "UPDATE_BTG_MODE: RG_BTG_TRG_SRC");
      return 0;
    }
  }
  // Runs in every gate mode: mode 2 sets the bit, any other mode clears it, so leaving mode 2
  // undoes it here.
  if (Set_register_bits(kRegTgControl, kTgTriggerMode, tg, port) == 0) {
    Log_failed_init_step(o, kYvExtTriggerMode, kRegTgControl, "UPDATE_BTG_MODE: Shutter/Gate");
    return 0;
  }
  return 1;
}
// Integer division drops the remainder: 52 gives 10.
int32_t Bracket_lead_value(O* o) { return Yarvane_ext(o)->defaults_words[1] / 5; }
int32_t Bracket_lead_step(O* o) {
  return Write_camera_register(kRegYvBracketLead, static_cast<uint32_t>(Bracket_lead_value(o)) & 0xFFFF,
                               Head_port(o));
}

const Csc_update kGpmUpdates[] = {
    {kYvExtGpmCtrl, "UPDATE_GPM_CTRL", Gpm_ctrl_step},
    {kYvExtIitGain, "UPDATE_GPM_IIT_GAIN", Iit_gain_step, Iit_value},
    {kYvExtInputVoltage, "UPDATE_GPM_INP_VOL", Input_voltage_step, Input_voltage_value},
};
// The trigger-mode step logs which of its writes failed.
const Csc_update kBtgUpdates[] = {
    {kYvExtTriggerMode, nullptr, Trigger_mode_step},
    {kYvExtBracketLead, "UPDATE_BTG_BRA_LEAD", Bracket_lead_step, Bracket_lead_value},
};

// The steps use the extension record unchecked, so this null test has to come before any of them
// runs.
int32_t Run_ext_updates(O* o, Csc_updates rows) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  return Run_mask_updates(o, &x->ext_update_mask, rows, true);
}
}  // namespace

int32_t Write_gpm_ctrl_Yarvane(int32_t gpm_enabled, int32_t, int32_t start, int32_t gating, int32_t hold,
                               Physical_port* port) {
  if (gpm_enabled == 0) return 1;
  const int32_t v = Read_camera_register(kRegYvGpmCtrl, 0, port);
  if (v < 0) return 0;
  // Bit 0 survives always and bit 2 only under hold; bit 1 is rebuilt from start. A register of
  // 0x7 becomes 0x5 with hold set and start 0, and 0x3 with hold 0, gating 0 and start 1.
  uint32_t w = static_cast<uint32_t>(v) & (hold != 0 ? 0x5u : 0x1u);
  if (start != 0) w |= 2;
  if (hold == 0 && gating != 0) w |= 4;
  return Write_camera_register(kRegYvGpmCtrl, w, port);
}

int32_t Write_gpm_iit_dac_Yarvane(int32_t gpm_enabled, int32_t value, Physical_port* port) {
  if (gpm_enabled == 0) return 1;
  // Both DAC writers share one register and differ in the upper bits they add: 0x0123 goes out as
  // 0x1123 here and as 0x5123 for the input voltage. The value must stay within 12 bits or it runs
  // into those bits.
  return Write_camera_register(kRegYvGpmDac, static_cast<uint16_t>(static_cast<int16_t>(value) | 0x1000), port);
}

int32_t Write_gpm_inp_vol_Yarvane(int32_t gpm_enabled, int32_t value, Physical_port* port) {
  if (gpm_enabled == 0) return 1;
  return Write_camera_register(kRegYvGpmDac, static_cast<uint16_t>(static_cast<int16_t>(value) | 0x5000), port);
}

int32_t Update_gpm_Yarvane(O* o) { return Run_ext_updates(o, Csc_updates_of(kGpmUpdates)); }
int32_t Update_btg_Yarvane(O* o) { return Run_ext_updates(o, Csc_updates_of(kBtgUpdates)); }

int32_t Start_controller_Yarvane(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x != nullptr) {
    Write_gpm_ctrl_Yarvane(x->gpm_enabled, 0, x->start_flag, x->gating_enable, Hold(x) ? 1 : 0, Head_port(o));
    // In gate mode 2 the bit is cleared before the common start; Stop_controller_Yarvane sets it
    // again after the common stop.
    if (x->gate_mode == 2) Set_register_bits(kRegTgControl, kTgRun, false, Head_port(o));
  }
  return Start_controller_Common(o);
}

int32_t Stop_controller_Yarvane(O* o) {
  int32_t result = Stop_controller_Common(o);
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return result;
  if (x->gate_mode == 2) result = Set_register_bits(kRegTgControl, kTgRun, true, Head_port(o));
  Write_gpm_ctrl_Yarvane(x->gpm_enabled, 0, 1, x->gating_enable, Hold(x) ? 1 : 0, Head_port(o));
  // The bit is only ever added here; a stop without errors leaves an earlier one standing.
  if (Read_tg_error_flags_Yarvane(o) != 0) o->status |= 0x4;
  return result;
}

int32_t Read_tg_error_flags_Yarvane(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  Physical_port* port = Head_port(o);
  int32_t flags = 0;
  // Comparing with > 0 keeps a negative, failed read from being reported as an error bit.
  if (Read_camera_register(kRegYvCameraStatus, 0x700, port) > 0) flags |= 1;
  if (Read_camera_register(kRegYvTgStatus, 0x3C, port) > 0) flags |= 2;
  if (x != nullptr && x->gpm_enabled != 0 && Read_camera_register(kRegYvGpmStatus, 0x7, port) > 0) flags |= 4;
  return flags;
}
