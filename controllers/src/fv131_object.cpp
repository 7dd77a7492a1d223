// The FV131 object: the slot table, constructor and defaults, attach and
// check, programming, start and stop, the exposure setters, the acquisition
// mode, the image sizes, the register-24 count, the port parameters 67/68,
// the look-up-table load and the NVRAM slots.
#include <cstring>
#include <vector>

#include "controllers/fv131.h"
#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/regions.h"
#include "core/registers.h"
#include "core/sensor.h"
#include "kx133/kx133_headinfo.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
using P = Fv131_private_block;

// The cast is unchecked, so the object's port must already hold a Physical_port before a register
// is written through it.
Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
P* Block(O* o) { return Fv131_private(o); }

constexpr char kName[] = "FV131 controller";
constexpr int32_t kCapabilityBits = 0x3839;
// Version 5 passes both the "at least 3" and the "at least 5" tests below, so a new object takes
// the EEPROM and register-26 paths until another version is set.
constexpr int32_t kDefaultVersion = 5;
// Speed 13 belongs with run code 3, which Set_defaults_FV131 stores beside it. Parameters 95 and
// 96 keep the same pairing, the other pair being speed 11 with run code 2.
constexpr int32_t kDefaultSpeed = 13;
constexpr int32_t kDefaultSpeedMask = 5120;
constexpr int32_t kReadoutBlockColumns = 100;
constexpr int32_t kAcqmodeCategory = 180, kAcqmodeRoutine = 101;
constexpr int32_t kNvramKindHead = 1, kNvramKindPort = 501;
constexpr uint32_t kPortParam67 = 67, kPortParam68 = 68;
// With readout scheme 3, Program_controller_FV131 loads the scan program only when this slot
// answers 2.
constexpr int32_t kSlotSchemeQuery = 387;
// This slot's answer is read before the clean programs are built and handed back to
// kSet_readout_preset afterwards.
constexpr int32_t kSlotKeepPreset = 385;

// The nine control inputs from the block and the object, for one write.
Fv131_control_inputs Control_inputs(O* o, int32_t start, int32_t run_code, bool flag08_on, bool flag01_on) {
  const P* p = Block(o);
  // The braces fill the struct by position, so this order must follow the field order of
  // Fv131_control_inputs. A flag switched off by the caller is sent as 0 while its stored setting
  // stays as it was.
  return Fv131_control_inputs{start,
                              run_code,
                              p->control_code,
                              flag08_on ? p->control_flag08 : 0,
                              p->control04_selector,
                              p->control_flag02,
                              flag01_on ? get_word(o, kWFv131ControlFlag01) : 0,
                              p->control_flag400_source,
                              p->control_flag80};
}
// Every call sends the complete set of inputs, so a changed setting takes effect with the next
// call. Start 1 goes with run code 0, and start 0 goes with o->run_code to run or with 0 while
// programming begins.
void Control(O* o, int32_t start, int32_t run_code, bool flag08_on = true, bool flag01_on = true) {
  Write_control_register_FV131(Control_inputs(o, start, run_code, flag08_on, flag01_on), Port_of(o));
}

// The inputs are read at the moment of the call, so block fields such as mode_flag40 must be
// updated before the mode word is written.
Fv131_mode_inputs Mode_inputs(O* o) {
  const P* p = Block(o);
  return Fv131_mode_inputs{p->timing_flag,  o->slot272_word,        get_word(o, kWFv131ReadoutCode),
                           p->mode04_value, p->timing_mode3_flag,   p->mode_flag20,
                           p->mode_flag40,  p->mode_field,          p->mode_flag100_source,
                           p->mode_flag80,  p->mode_flag2000};
}
void Mode(O* o) { Write_mode_register_FV131(Mode_inputs(o), Port_of(o)); }
// The flag is cleared in a local copy, so slot272_word keeps its value and a later Mode call, as
// in Stop_run_FV131, sends it again.
void Mode_without_flag01(O* o) {
  Fv131_mode_inputs in = Mode_inputs(o);
  in.flag01 = 0;
  Write_mode_register_FV131(in, Port_of(o));
}

// The count selects the path: 0 lets the start, stop and online setters drive the exposure and
// control registers directly, while 1 or more makes Start_controller_FV131 go through the run
// slot.
int32_t Reg24_count(O* o) { return get_word(o, kWFv131Reg24Count); }

// The exposure as programmed, on the resolution it calls for.
void Exposure(O* o) {
  // exposure_programmed already holds the encoded time. The resolution is decided again here from
  // that time and the current version, not remembered from the setter.
  const double ms = Block(o)->exposure_programmed;
  Write_exposure_registers_FV131(ms, Is_short_exposure_value_FV131(o->controller_version, ms), Port_of(o));
}
// Only the registers get the zero time. exposure_programmed is kept, so the next Exposure call
// brings the set time back.
void Exposure_zero(O* o) { Write_exposure_registers_FV131(0.0, false, Port_of(o)); }

bool Running(O* o) { return Has_status_bits(o, kObjStatusRunning); }

// Steps 1 and 2 of both starts: the register-24 count and the mode word
// with the mode-word flag 0x01, then (flag set) the mode word without it.
void Start_mode_steps(O* o, bool clear_between) {
  if (o->controller_version >= 5) {
    Write_register_24_FV131(Reg24_count(o), Port_of(o));
    Mode(o);
  }
  // Start_run_FV131 asks for this clearing between the two mode words. Start_controller_FV131 does
  // not, since it clears the bits itself when the count is below 1 and otherwise calls the run
  // slot, which clears them.
  if (clear_between) call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
  if (o->slot272_word != 0) {
    // The flag must be set before the mode word is built from the block. This step only sets it; a
    // count of 0 leaves the earlier value in place.
    if (o->controller_version >= 3 && Reg24_count(o) >= 1) Block(o)->mode_flag40 = 1;
    Mode_without_flag01(o);
  }
}

// An empty list and a list of one node both answer false, because only a second node on the chosen
// chain makes several regions.
bool Several_regions(const void* list, bool by_x) {
  const auto* head = static_cast<const Access_rect_node*>(list);
  return head != nullptr && (by_x ? head->x_next : head->y_next) != nullptr;
}

int32_t Region_union(O* o, int32_t use_flag, int32_t full, const void* list, int32_t axis) {
  int32_t count = 0;
  Count_roi_union(use_flag, full, static_cast<const Access_rect_node*>(list), &count, axis, 1);
  return count;
}

// The table ties slot numbers to this family's methods. Callers here and in the parameter rows
// reach many of them by bare number (200, 248, 249, 261, 262, 264, 265, 270, 271, 396), so
// renumbering an entry breaks those calls without a compile error. Slots 200 and 260 share one
// setter, and 201 and 261 share one getter.
const Register_slot kSlots[] = {
    Slot_of(kDestroy, &Destroy_FV131),
    Slot_of(6, &Set_double_parameter_FV131),
    Slot_of(7, &Set_long_parameter_FV131),
    Slot_of(10, &Get_double_parameter_FV131),
    Slot_of(11, &Get_long_parameter_FV131),
    Slot_of(20, &Get_parameter_info_FV131),
    Slot_of(22, &Get_enum_item_FV131),
    Slot_of(kSet_timing_mode, &Set_timing_mode_FV131),
    Slot_of(kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_FV131),
    Slot_of(62, &Get_scaled_adc_timing_FV131),
    Slot_of(76, &Get_adc_timing_value_FV131),
    Slot_of(kSet_exposuretime, &Set_exposuretime_FV131),
    Slot_of(kGet_exposuretime_setting, &Get_exposuretime_setting_FV131),
    Slot_of(kGet_exposuretime, &Get_exposuretime_FV131),
    Slot_of(kSet_Exposure_Online, &Set_Exposure_Online_FV131),
    Slot_of(kSet_acqmode, &Set_acqmode_FV131),
    Slot_of(kAttach_port, &Attach_port_FV131),
    Slot_of(kCheck_controller, &Check_controller_FV131),
    Slot_of(kSet_sensor_type, &Set_sensor_type_FV131),
    Slot_of(kGet_image_size_y, &Get_image_size_y_FV131),
    Slot_of(kGet_image_size_x, &Get_image_size_x_FV131),
    Slot_of(kSet_controller_speed, &Set_controller_speed_FV131),
    Slot_of(kGet_controller_speeds, &Get_controller_speeds_FV131),
    Slot_of(kSet_controller_ad_converter, &Set_controller_ad_converter_FV131),
    Slot_of(kSet_controller_adc_resolution, &Set_controller_adc_resolution_FV131),
    Slot_of(kSet_shutter_type, &Set_shutter_type_FV131),
    Slot_of(kGet_controller_version, &Get_controller_version_FV131),
    Slot_of(kSet_controller_version, &Set_controller_version_FV131),
    Slot_of(kReset_controller, &Reset_controller_FV131),
    Slot_of(kSet_interface_type, &Set_interface_type_FV131),
    Slot_of(199, &Slot199_stub_FV131),
    Slot_of(200, &Set_control_code_FV131),
    Slot_of(201, &Get_control_code_FV131),
    Slot_of(260, &Set_control_code_FV131),
    Slot_of(261, &Get_control_code_FV131),
    Slot_of(kSet_timing_mode_online, &Set_timing_mode_online_FV131),
    Slot_of(kCheck_data, &Check_data_FV131),
    Slot_of(kSet_lut_high, &Set_lut_high_FV131),
    Slot_of(kGet_lut_high, &Get_lut_high_FV131),
    Slot_of(kSet_lut_low, &Set_lut_low_FV131),
    Slot_of(kGet_lut_low, &Get_lut_low_FV131),
    Slot_of(kSet_lut_end, &Set_lut_end_FV131),
    Slot_of(kGet_lut_end, &Get_lut_end_FV131),
    Slot_of(kSet_lut_start, &Set_lut_start_FV131),
    Slot_of(kGet_lut_start, &Get_lut_start_FV131),
    Slot_of(kSet_scaling_type, &Set_scaling_type_FV131),
    Slot_of(kGet_scaling_type, &Get_scaling_type_FV131),
    Slot_of(kLoad_lut, &Load_lut_FV131),
    Slot_of(234, &Set_control_bit04_FV131),
    Slot_of(235, &Get_control_bit04_FV131),
    Slot_of(248, &Set_reg24_count_FV131),
    Slot_of(249, &Get_reg24_count_FV131),
    Slot_of(258, &Set_control_bit02_FV131),
    Slot_of(259, &Get_control_bit02_FV131),
    Slot_of(262, &Set_control_bit08_FV131),
    Slot_of(263, &Get_control_bit08_FV131),
    Slot_of(264, &Set_control_bit01_FV131),
    Slot_of(265, &Get_control_bit01_FV131),
    Slot_of(266, &Set_register4_value_FV131),
    Slot_of(267, &Get_register4_value_FV131),
    Slot_of(268, &Set_spare_value_FV131),
    Slot_of(269, &Get_spare_value_FV131),
    Slot_of(270, &Set_mode_bit04_FV131),
    Slot_of(271, &Get_mode_bit04_FV131),
    Slot_of(272, &Set_mode_bit01_FV131),
    Slot_of(273, &Get_mode_bit01_FV131),
    Slot_of(274, &Get_port_param67_FV131),
    Slot_of(275, &Clear_port_param68_FV131),
    Slot_of(kStart_controller, &Start_controller_FV131),
    Slot_of(kStop_controller, &Stop_controller_FV131),
    Slot_of(kStart_run, &Start_run_FV131),
    Slot_of(kStop_run, &Stop_run_FV131),
    Slot_of(kProgram_controller, &Program_controller_FV131),
    Slot_of(kRead_nvram_info, &Read_nvram_info_FV131),
    Slot_of(kWrite_nvram, &Write_nvram_FV131),
    Slot_of(kRead_nvram, &Read_nvram_FV131),
    Slot_of(kDownload_scan_program, &Download_scan_program_FV131),
    Slot_of(kSet_readout_preset, &Set_readout_preset_FV131),
    Slot_of(396, &Select_timing_preset_FV131),
    Slot_of(kWAuxHook, &Aux_hook_FV131),
};

// The size of the private block and the slot count are both computed, so a new block field or
// table row needs no change here.
const Register_family kFamily{kControllerTypeFV131, sizeof(P), kSlots, sizeof kSlots / sizeof kSlots[0], nullptr, 0};

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

Controller_object* Create_controller_FV131(int32_t) {
  // The defaults write into the object and its private block, so a failed creation has to return
  // before they run.
  O* o = Create_register_controller(kFamily);
  if (o == nullptr) return nullptr;
  Set_defaults_FV131(o);
  return o;
}

void Set_defaults_FV131(O* o) {
  P* p = Block(o);
  // Clearing the whole block comes first, since the lines below store only the values that differ
  // from zero. A block field not named here, such as lut_start, lut_low or exposure_programmed,
  // therefore begins at 0.
  std::memset(p, 0, sizeof *p);
  p->control_code = 1;
  p->control_flag08 = 1;
  p->control04_selector = 2;
  p->mode04_value = 2;
  // The end is in units of 8 input counts, so 4095 means table index 4095 x 8 = 32760 before the
  // limit to the table's size.
  p->lut_end = 4095;
  p->lut_high = 255;
  // Kind 10 is the gamma curve. With the exponent 0.45, input 8192 gives 256 x (8192 /
  // 32767)^0.45, about 137.2, which is stored as 137.
  p->scaling_type = 10;
  p->gamma = 0.45;
  p->timing_mode3_flag = 1;
  p->mode_flag100_source = 1;
  p->subarray_width = 10;
  p->subarray_height = 10;
  o->controller_type = kControllerTypeFV131;
  std::memset(o->name, 0, sizeof o->name);
  // sizeof counts the terminating zero, so 17 bytes are copied for the 16 characters and the name
  // field must have room for them.
  std::memcpy(o->name, kName, sizeof kName);
  o->controller_version = kDefaultVersion;
  o->controller_speed = kDefaultSpeed;
  o->speed_mask = kDefaultSpeedMask;
  o->run_code = 3;
  o->adc_resolution = 1;
  o->timing_mode = 1;
  o->cleanscans = 1;
  o->param24_30[0] = 1;
  o->option_bits = kCapabilityBits;
  o->readout_scheme = 0;
  set_word(o, kWFv131ReadoutCode, 0);
  o->slot272_word = 0;
  set_word(o, kWFv131ControlFlag01, 0);
  set_word(o, kWOddFrameFlag, 0);
  set_word(o, kWReadoutBlockWord, kReadoutBlockColumns);
  o->datacollect_mode = 0;
  o->dma_channel1 = 6;
  o->dma_channel2 = 5;
  set_word(o, kWDmaBufferSize, 2048);
  set_word(o, kWDmaWordA, 0);
  set_word(o, kWDmaWordB, 1);
  set_word(o, kWDmaChannel3, 6);
}

int32_t Destroy_FV131(O* o) { return Destroy_register_controller(o, &Release_programs_FV131); }
int32_t Aux_hook_FV131(O*) { return 1; }
int32_t Slot199_stub_FV131(O*) { return 1; }

int32_t Attach_port_FV131(O* o, int32_t address) { return Attach_port_Register(o, address, 0); }

// Initializing the port drops the Programmed bit, so the controller counts as unprogrammed until
// Program_controller_FV131 succeeds. The answer is 1 whatever the port call does.
int32_t Check_controller_FV131(O* o) {
  Dorvik_Initialize(Port_of(o));
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusProgrammed);
  return 1;
}

int32_t Check_data_FV131(O* o) { return Check_data_Register(o); }

int32_t Reset_controller_FV131(O* o) {
  // The stop goes out while the old settings are still in the block. After the defaults, the same
  // call would send the default control flags instead.
  Control(o, 1, 0);
  Set_defaults_FV131(o);
  return 1;
}

// ---- Sensor and converter timing ---------------------------------------------------------------

int32_t Set_ContSetup_sensorMode_FV131(O* o, int32_t mode) {
  // Mode 2 matters later: from version 3 on, Program_controller_FV131 turns it into mode_flag20.
  if (mode != 1 && mode != 2) return Refuse_value(o);
  return Set_ContSetup_sensorMode_Generic(o, mode);
}

int32_t Set_sensor_type_FV131(O* o, int32_t chip) { return Set_sensor_type_Register(o, chip, true); }

// The slot's answer is ignored. A parameter that writes nothing, such as 43 for a chip without ADC
// timing, gives 0, while 329 writes -1 in that case and -1 is returned.
static double Double_parameter(O* o, int32_t code) {
  double value = 0.0;
  call_slot<int32_t>(o, kGetDoubleParam, code, &value);
  return value;
}
double Get_scaled_adc_timing_FV131(O* o) { return Double_parameter(o, 329); }
double Get_adc_timing_value_FV131(O* o) { return Double_parameter(o, 43); }

// ---- Registers 24 and 14, the port parameters ---------------------------------------------------

int32_t Set_reg24_count_FV131(O* o, int32_t count) {
  // Below version 3 the count is only on or off: 20 becomes 1 and 0 stays 0. From version 3 on,
  // the count is stored as given.
  set_word(o, kWFv131Reg24Count, count != 0 && o->controller_version < 3 ? 1 : count);
  o->slot248_word = 0;
  return 1;
}
int32_t Get_reg24_count_FV131(O* o) { return Reg24_count(o); }

// Only the object changes here. The flag reaches the hardware with the next mode word, and the
// start and stop methods treat any nonzero value as set.
int32_t Set_mode_bit01_FV131(O* o, int32_t flag) {
  o->slot272_word = flag;
  return 1;
}
int32_t Get_mode_bit01_FV131(O* o) { return o->slot272_word; }

// The value read is also kept in the block, and it starts at 0 so that a read which delivers
// nothing yields 0.
int32_t Get_port_param67_FV131(O* o) {
  uint32_t value = 0;
  Dorvik_GetLongParam(Port_of(o), kPortParam67, &value);
  Block(o)->port_param67 = static_cast<int32_t>(value);
  return Block(o)->port_param67;
}

int32_t Clear_port_param68_FV131(O* o) {
  Dorvik_SetLongParam(Port_of(o), kPortParam68, 0);
  // Clearing port parameter 68 also drops the copy of parameter 67 kept by Get_port_param67_FV131.
  Block(o)->port_param67 = 0;
  return 1;
}

// This is the resting state after programming, after a stop and after an online exposure change
// while not running. From version 5 on, register 24 is zeroed and the mode word goes out with
// flags 0x40 and 0x80 forced on in a local copy, so the stored flags survive. Older versions get
// only the control write.
int32_t Reset_mode_register_FV131(O* o) {
  if (o->controller_version >= 5) {
    Write_register_24_FV131(0, Port_of(o));
    Fv131_mode_inputs in = Mode_inputs(o);
    in.flag40 = 1;
    in.flag80 = 1;
    Write_mode_register_FV131(in, Port_of(o));
  }
  Control(o, 0, o->run_code, false, false);
  return 1;
}

int32_t Set_timing_mode_online_FV131(O* o, int32_t mode) {
  Set_timing_mode_FV131(o, mode);
  P* p = Block(o);
  // Unlike the start steps, this also clears the flag, so going back to a count of 0 takes effect
  // at once. It must be settled before Mode reads the block.
  p->mode_flag40 = o->controller_version >= 3 && Reg24_count(o) >= 1 ? 1 : 0;
  if (p->mode_flag40 != 0) Write_register_24_FV131(Reg24_count(o), Port_of(o));
  Mode(o);
  // A running controller with a count of 0 gets its control word again after the mode change. With
  // a count of 1 or more, or when not running, it is left alone.
  if (Running(o) && Reg24_count(o) == 0) Control(o, 0, o->run_code);
  return 1;
}

// ---- Look-up table -------------------------------------------------------------------------------

int32_t Load_lut_FV131(O* o, const uint8_t* table) {
  Physical_port* port = Port_of(o);
  if (table != nullptr) {
    Clear_register_18_FV131(port);
    // The caller's table must hold kFv131LutEntries bytes, because that many are sent without a
    // length check.
    Write_lut_block_FV131(table, kFv131LutEntries, port);
  } else {
    std::vector<uint8_t> computed(kFv131LutEntries);
    // The table is finished before register 18 is touched, so the port is not left waiting in the
    // middle of a load while the curve is computed.
    Compute_lut_FV131(*Block(o), computed.data());
    Clear_register_18_FV131(port);
    Write_lut_block_FV131(computed.data(), kFv131LutEntries, port);
  }
  // A load during a run is followed by the control word with the current run code. During
  // programming the Running bit is already cleared, so this write does not happen then.
  if (Running(o)) Control(o, 0, o->run_code);
  return 1;
}

// ---- Programming, start and stop -------------------------------------------------------------------

int32_t Program_controller_FV131(O* o) {
  P* p = Block(o);
  Physical_port* port = Port_of(o);
  // The flag is read first because it may be switched off below for several regions; it is put
  // back at the end.
  const int32_t kept_flag01 = call_slot<int32_t>(o, 265);
  Dorvik_Initialize(port);
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusRunning);
  for (int i = 0; i < 5; ++i) Control(o, 0, 0, false, false);

  const int32_t scheme = call_slot<int32_t>(o, kGet_readout_scheme);
  // The flag for y goes with the list chained by x, and the reverse. Get_image_size_x_FV131 and
  // Get_image_size_y_FV131 use the same pairing.
  const bool several = (o->use_accesspattern_y != 0 && Several_regions(o->regions_by_x, true)) ||
                       (o->use_accesspattern_x != 0 && Several_regions(o->regions_by_y, false));
  // The flag goes off before control_flag400_source is derived from it, so both agree in the
  // control words that follow.
  if (several && scheme == 0) call_slot<int32_t>(o, 264, int32_t{0});

  const int32_t version = o->controller_version;
  // Below version 5 these four fields are forced to fixed values, overwriting what parameters 66
  // and others stored. From version 5 on, mode_field is left as set and the two source flags
  // follow the control flag and the data collection mode.
  if (version < 5) {
    p->control_flag400_source = 0;
    p->mode_flag100_source = 1;
    p->mode_flag80 = 0;
    p->mode_field = 0;
  } else {
    p->mode_flag80 = 1;
    p->control_flag400_source = get_word(o, kWFv131ControlFlag01) != 0 ? 1 : 0;
    p->mode_flag100_source = o->datacollect_mode == 4 ? 1 : 0;
  }
  Control(o, 1, 0);
  // The cast gives the slot call a table pointer type. A null table makes Load_lut_FV131 compute
  // the curve from the block, and kind 0 skips the load.
  if (version >= 3 && p->scaling_type != 0) call_slot<int32_t>(o, kLoad_lut, static_cast<const uint8_t*>(nullptr));

  p->mode_flag20 = version >= 3 && o->sensorMode == 2 ? 1 : 0;
  p->mode_flag40 = version >= 3 && Reg24_count(o) >= 1 ? 1 : 0;
  if (p->mode_flag40 != 0) Write_register_24_FV131(Reg24_count(o), port);

  Exposure(o);
  Write_register_12_FV131(o->cleanscans, port);
  Write_register_10_FV131(p->shutter_compensation, port);

  // Mode 1 sets timing_flag and leaves timing_mode3_flag as it was; mode 3 gives 0 and 1, and
  // other modes give 0 and 0. The mode word below reads both, so it has to come after this choice.
  if (o->timing_mode == 1) {
    p->timing_flag = 1;
  } else if (o->timing_mode == 3) {
    p->timing_flag = 0;
    p->timing_mode3_flag = 1;
  } else {
    p->timing_flag = 0;
    p->timing_mode3_flag = 0;
  }
  Mode(o);

  int32_t result = 1;
  if (scheme == 2 && version >= 5) {
    // Building the clean programs may change the current preset, so it is read before and set
    // again after register 26 is written.
    const int32_t kept = call_slot<int32_t>(o, kSlotKeepPreset);
    Build_clean_programs_FV131(o);
    Write_register_26_FV131(get_word(o, kWHalfChip), 0, 0, port);
    call_slot<int32_t>(o, kSet_readout_preset, kept);
  } else if (scheme == 0 || scheme == 4 || (scheme == 3 && call_slot<int32_t>(o, kSlotSchemeQuery) == 2)) {
    call_slot<int32_t>(o, 262, int32_t{1});
    // This is the one step that can make programming answer 0. The other schemes load no scan
    // program here and keep the result 1.
    result = Load_scan_program_FV131(o);
    if (version >= 5) {
      set_word(o, kWHalfChip, 1);
      Write_register_26_FV131(1, 0, 0, port);
      Write_register_4_FV131(0, port);
    }
  }

  // The real exposure was needed only while programming. From here the registers rest at zero
  // until a start writes the time again, and these steps run even when the scan program failed.
  Exposure_zero(o);
  Reset_mode_register_FV131(o);
  call_slot<int32_t>(o, 264, kept_flag01);
  if (result != 0) Set_status_bits(o, kObjStatusProgrammed);
  return result;
}

// With a count below 1 the sequence is written here: start 1, exposure, then start 0 with the run
// code. Otherwise the run slot does the work and repeats the mode steps itself.
int32_t Start_controller_FV131(O* o) {
  Start_mode_steps(o, false);
  if (Reg24_count(o) < 1) {
    call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
    Control(o, 1, 0);
    Exposure(o);
    Control(o, 0, o->run_code);
  } else {
    call_slot<int32_t>(o, kStart_run);
  }
  Set_status_bits(o, kObjStatusRunning);
  return 1;
}

int32_t Start_run_FV131(O* o) {
  Start_mode_steps(o, true);
  if (o->controller_version >= 3) {
    // From version 3 on, the exposure is in the registers before the start pulse.
    Exposure(o);
    Control(o, 1, 0);
    Control(o, 0, o->run_code);
  } else {
    // Older versions first zero register 12, which programming had loaded with the clean scans.
    // The exposure then goes in between the two control words, and is zeroed right after with
    // control flag 0x08 off.
    Write_register_12_FV131(0, Port_of(o));
    Control(o, 1, 0, false);
    Exposure(o);
    Control(o, 0, o->run_code);
    Exposure_zero(o);
    Control(o, 0, o->run_code, false);
  }
  Set_status_bits(o, kObjStatusRunning);
  return 1;
}

int32_t Stop_controller_FV131(O* o) {
  // With a count of 0 the exposure registers are driven to zero repeatedly, and the mode word
  // regains its 0x01 flag if one is stored. With any other count, resetting the mode register is
  // enough to finish.
  if (Reg24_count(o) == 0) {
    for (int i = 0; i < 5; ++i) Exposure_zero(o);
    if (o->slot272_word != 0) Mode(o);
    Exposure_zero(o);
  }
  Reset_mode_register_FV131(o);
  Clear_status_bits(o, kObjStatusRunning);
  return 1;
}

int32_t Stop_run_FV131(O* o) {
  // The start left the mode word without flag 0x01, so it is written again in full. The mode
  // register is not put into its resting state, unlike in Stop_controller_FV131.
  if (o->slot272_word != 0) Mode(o);
  Clear_status_bits(o, kObjStatusRunning);
  return 1;
}

// ---- Exposure -------------------------------------------------------------------------------------

// The slot-100 range: 0 to the largest encodable time (8355.84 s).
int32_t Set_exposuretime_FV131(O* o, double value) {
  double ms = 0.0;
  // When the conversion fails, the value is taken as milliseconds.
  if (!Time_to_ms(value, o->expoTUnit, &ms)) ms = value;
  // The test is written as a negated range so that NaN, which fails both comparisons, is refused
  // too. Nothing is stored for a refused value.
  if (!(ms >= 0.0 && ms <= kFv131LargestExposureUnits)) return Refuse_value(o);
  o->exposuretime_setting = value;
  // The resolution follows the value being set.
  Block(o)->exposure_programmed =
      Get_encoded_exposure_FV131(ms, Is_short_exposure_value_FV131(o->controller_version, ms));
  Mark_readout(o, 0x01);
  return 1;
}

double Get_exposuretime_setting_FV131(O* o) { return o->exposuretime_setting; }
// This answers the time after encoding, which can differ slightly from the setting that
// Get_exposuretime_setting_FV131 returns.
double Get_exposuretime_FV131(O* o) { return Ms_to_time(Block(o)->exposure_programmed, o->expoTUnit); }

int32_t Set_Exposure_Online_FV131(O* o, double value, int32_t unit) {
  // A unit outside 1 to 5 keeps the stored one, so callers can pass 0 to leave it alone.
  if (unit >= 1 && unit <= 5) o->expoTUnit = unit;
  double ms = 0.0;
  if (!Time_to_ms(value, o->expoTUnit, &ms)) ms = value;
  // The encoding's largest time, as slot 100 allows: beyond it the
  // registers would hold 255 x 2^15 for any longer value.
  if (!(ms >= 0.0 && ms <= kFv131LargestExposureUnits)) return Refuse_value(o);
  // One decision serves both the registers and the stored time, so the two cannot disagree on the
  // resolution.
  const bool short_exposure = Is_short_exposure_value_FV131(o->controller_version, ms);
  Write_exposure_registers_FV131(ms, short_exposure, Port_of(o));
  Block(o)->exposure_programmed = Get_encoded_exposure_FV131(ms, short_exposure);
  o->exposuretime_setting = value;
  if (Running(o)) {
    if (Reg24_count(o) == 0) Control(o, 0, o->run_code);
  } else {
    // When not running, the registers go back to rest at once. The new time stays in
    // exposure_programmed, and the next start writes it.
    Exposure_zero(o);
    Reset_mode_register_FV131(o);
  }
  return 1;
}

// ---- Acquisition mode and image size -----------------------------------------------------------------

int32_t Set_acqmode_FV131(O* o, int32_t mode) {
  static constexpr struct {
    int32_t mode, code;
  } kModes[] = {{1, 0}, {3, 1}, {4, 17}, {5, 25}, {6, 4}, {7, 20}, {8, 28}, {19, 0}};
  for (const auto& m : kModes) {
    if (m.mode != mode) continue;
    // Setting parameter 122 comes first, since its row also changes the readout code and flags
    // that are written below.
    if (mode == 19) call_slot<int32_t>(o, kSetLongParam, int32_t{122}, int32_t{19});
    int32_t type = 0, flag_a = 0, flag_b = 0;
    Decode_acqmode_FV131(m.code, &type, &flag_a, &flag_b);
    set_word(o, kWFv131ReadoutCode, m.code);
    // Mode 19 shares code 0 with mode 1, so the kind keeps 19 to tell them apart. It also switches
    // on slot272_word, which gives the starts their second mode word.
    set_word(o, kWReadoutKind, mode == 19 ? 19 : type);
    set_word(o, kWReadoutFlagA, flag_a);
    set_word(o, kWReadoutFlagB, flag_b);
    if (mode == 19) {
      set_word(o, kWFv131ReadoutCode, 0);
      o->slot272_word = 1;
    }
    return 1;
  }
  Report_routine_error(o, kAcqmodeCategory, kAcqmodeRoutine);
  return Refuse_value(o);
}

// The full width offered to the region count is the sensor's in scheme 0 and the sub-array's in
// scheme 4. Other schemes answer the stored image width without looking at regions.
int32_t Get_image_size_x_FV131(O* o) {
  switch (o->readout_scheme) {
    case 0: return Region_union(o, o->use_accesspattern_y, o->sensor_columns, o->regions_by_x, kAxisColumns);
    case 4: return Region_union(o, o->use_accesspattern_y, Block(o)->subarray_width, o->regions_by_x, kAxisColumns);
    default: return o->image_width;
  }
}

int32_t Get_image_size_y_FV131(O* o) {
  switch (o->readout_scheme) {
    case 0: return Region_union(o, o->use_accesspattern_x, o->sensor_rows, o->regions_by_y, kAxisRows);
    case 4: return Region_union(o, o->use_accesspattern_x, Block(o)->subarray_height, o->regions_by_y, kAxisRows);
    default: return o->image_height;
  }
}

// ---- NVRAM --------------------------------------------------------------------------------------------

int32_t Read_nvram_info_FV131(O* o, int32_t* error) {
  // The page is only a scratch buffer for the load and is dropped afterwards; the caller gets the
  // result and, if asked for, the error code.
  std::vector<uint8_t> page(kNvramPageBytes);
  int32_t code = 0;
  const int32_t result = Load_head_nvram(o, 1, page.data(), &code);
  if (error != nullptr) *error = code;
  return result;
}

// Kind 1 needs version 5 or later and uses the address. Kind 501 goes to the port's own memory and
// ignores it. Anything else answers 0 without touching the hardware.
int32_t Write_nvram_FV131(O* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length) {
  if (kind == kNvramKindHead && o->controller_version >= 5) return Write_eeprom_FV131(address, bytes, length, Port_of(o));
  if (kind == kNvramKindPort)
    return static_cast<int16_t>(Dorvik_Write_NvRamInfo(Port_of(o), bytes, static_cast<uint32_t>(length)));
  return 0;
}

// The kinds and the version test must stay the same as in Write_nvram_FV131, or data could be
// written that cannot be read back.
int32_t Read_nvram_FV131(O* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length) {
  if (kind == kNvramKindHead && o->controller_version >= 5) return Read_eeprom_FV131(address, bytes, length, Port_of(o));
  if (kind == kNvramKindPort)
    return static_cast<int16_t>(Dorvik_Read_NvRamInfo(Port_of(o), bytes, static_cast<uint32_t>(length)));
  return 0;
}
