// The KX120 T1/T2 and KX121 objects: one initialiser with the per-type
// table of kx120_logic.cpp, the slots, programming (exposure, clean scans
// and the pixel mask through register 8), start and stop, and the frame
// rebuilt to full length after the lock.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controllers/kx120.h"
#include "controllers/register_controller.h"
#include "core/lifecycle.h"
#include "core/memory.h"
#include "datacollect/kelda.h"
#include "kx120_common.h"

namespace {

using O = Controller_object;
using P = Kx120_private_block;

// The pointer may be null, and the callers below test it before they touch a frame or set a data
// collection parameter.
Datacollect_object* Datacollect_of(O* o) { return static_cast<Datacollect_object*>(o->datacollect); }
// A controller_type that the table does not know falls back to the record of type 6, so callers
// get a valid reference. This relies on type 6 being in the table.
const Kx120_type& Type_of(O* o) {
  const Kx120_type* t = Kx120_type_of(o->controller_type);
  return t != nullptr ? *t : *Kx120_type_of(6);
}

int32_t Pixels(O* o) { return o->sensor_rows; }      // the row axis holds the pixel count
int32_t Rows(O* o) { return o->sensor_columns; }     // the column axis the number of arrays
// Set_exposuretime_KX120 stores this word, and only when it could work out a count. The register
// writers read it back from here, so the exposure has to be set before they run.
int32_t Count(O* o) { return get_word(o, kWExposureCount); }

// Registers.
constexpr int32_t kRegCountLow = 0, kRegCountHigh = 2, kRegMode = 4, kRegMaskEnd = 6, kRegMask = 8,
                  kRegCleans = 10, kRegStart = 12, kRegReset = 14, kRegAux = 16;
// Selects of register 4 for the KX121's exposure bytes (high, middle, low).
constexpr int32_t kSelectClear = 0x18;
constexpr int32_t kSelects[3] = {0x10, 0x08, 0x00};
// The same three values as kSelects, in decimal: 16 is 0x10, 8 is 0x08. The online setter passes
// these and the mask load passes kSelects, so a change to one list belongs in the other too.
constexpr int32_t kShifts[3] = {16, 8, 0};

// Only frames taken with these readout codes are expanded to full length. With any other code the
// locked frame is handed out as it came.
bool Post_processed_code(int32_t code) { return code == 4 || code == 20 || code == 28; }

// These three words and acqmode describe the same mode. The value for register 4 is built from the
// words, so a change of acqmode has to store them as well.
void Store_split(O* o, const Kx120_mode_split& s) {
  set_word(o, kWReadoutKind, s.base);
  set_word(o, kWReadoutFlagA, s.a);
  set_word(o, kWReadoutFlagB, s.b);
}

// T1/T2: registers 0 and 2 take count - 1.
void Write_readout_count(O* o) {
  // A count of 1000 is sent as 999, which is 0x3E7: register 0 takes 0xE7 and register 2 takes
  // 0x03. The pair carries 16 bits.
  const int32_t n = Count(o) - 1;
  Write_register(o, kRegCountLow, n & 0xFF);
  Write_register(o, kRegCountHigh, (n >> 8) & 0xFF);
}
// KX121: the complement of the count, 24 bits, one byte per select.
void Write_kx121_bytes(O* o, const int32_t* selects) {
  uint8_t bytes[3];
  Kx121_exposure_bytes(Count(o), bytes);
  // All three bytes go through register 0, so each select has to reach register 4 before its byte.
  // Register 4 is left on the last select, and the mode value must be written again before a
  // readout.
  for (int i = 0; i < 3; ++i) {
    Write_register(o, kRegMode, selects[i]);
    Write_register(o, kRegCountLow, bytes[i]);
  }
}

// The pixel ranges of the y-ordered regions while the access pattern is on.
std::vector<Kx120_region_y> Regions_of(O* o) {
  std::vector<Kx120_region_y> out;
  // With the access pattern off the list is empty even if region nodes are still linked to the
  // object.
  if (o->use_accesspattern_x == 0) return out;
  for (auto* n = static_cast<const Access_rect_node*>(o->regions_by_y); n != nullptr; n = n->y_next)
    out.push_back({n->y_start, n->y_end});
  return out;
}

// Frees the expansion buffer and clears its pointer, so a second call does nothing. It serves both
// as the release hook of Destroy_KX120 and as the first half of a reallocation in
// Load_readout_mask_KX120.
void Release_KX120(O* o) {
  P* p = Kx120_private(o);
  if (p != nullptr && p->expansion != nullptr) Free_memory(p->expansion);
  if (p != nullptr) p->expansion = nullptr;
}

// The online setter of both kinds: the unit, slot 100, then the writer.
int32_t Set_online(O* o, double time, int32_t unit, void (*write)(O*)) {
  // A unit outside 2 to 5 leaves the current one in force. The unit has to be stored before the
  // slot call, because the exposure slot converts the time with expoTUnit.
  if (unit >= 2 && unit <= 5) o->expoTUnit = unit;
  if (call_slot<int32_t>(o, kSet_exposuretime, time) == 0) return Refuse_value(o);
  // The writer takes its count from the word the slot has just stored. After a refused time this
  // line is not reached and the registers keep the old exposure.
  write(o);
  return 1;
}

// ---- Parameter rows ----------------------------------------------------------------------------
int32_t Set_source(O* o, int word, int32_t value) {
  set_word(o, word, value);
  // The code is worked out again from all three words after any one of them changes, which keeps
  // acqmode in step with them. The value itself is stored without a range check.
  o->acqmode = Get_readout_mode_code_short_KX120(get_word(o, kWReadoutKind), get_word(o, kWReadoutFlagA),
                                                 get_word(o, kWReadoutFlagB));
  return 1;
}
// The setters of 120, 122 and 123 change the object only. The new mode reaches register 4 with the
// next Get_mode_register_value_KX120, as in programming or stopping.
const Long_row kLongRows[] = {
    {91, [](O* o, int32_t v) { return Write_aux_port_KX120(o, v); },
     [](O* o, int32_t* out) { return *out = Read_aux_port_KX120(o), 1; }},
    {120, [](O* o, int32_t v) { return Set_source(o, kWReadoutFlagB, v); },
     [](O* o, int32_t* out) { return *out = get_word(o, kWReadoutFlagB), 1; }},
    {122, [](O* o, int32_t v) { return Set_source(o, kWReadoutKind, v); },
     [](O* o, int32_t* out) { return *out = get_word(o, kWReadoutKind), 1; }},
    {123, [](O* o, int32_t v) { return Set_source(o, kWReadoutFlagA, v); },
     [](O* o, int32_t* out) { return *out = get_word(o, kWReadoutFlagA), 1; }},
};
// 16777215 ms, the longest exposure slot 100 takes.
constexpr double kLongestExposureS = 16777.215;
const Info_row kInfoRows[] = {
    {91, &kx12::Describe_aux_port},
    {97, &kx12::Describe_cleanscans},
    {99, &kx12::Describe_interface},
    {120, [](O* o, Parameter_info* i) {
       return Describe_info(i, 1, kValueTypeBool, 0, 0, 0, get_word(o, kWReadoutFlagB), 0, kAccessReadWrite);
     }},
    {123, [](O* o, Parameter_info* i) {
       return Describe_info(i, 1, kValueTypeBool, 0, 0, 0, get_word(o, kWReadoutFlagA), 0, kAccessReadWrite);
     }},
    {122, [](O* o, Parameter_info* i) {
       // The 4 is the number of choices and has to match the list for 122 in kItemRows.
       return Describe_info(i, 4, kValueTypeEnum, 0, 0, 1, get_word(o, kWReadoutKind), 0, kAccessReadWrite);
     }},
    {127, [](O* o, Parameter_info* i) { return kx12::Describe_exposure(o, i, kLongestExposureS); }},
};
// An index beyond a list gives 0.
constexpr Past_end kPastEnd = Past_end::item_zero;
const Item_row kItemRows[] = {
    {99, kx12::kInterfaceItems},
    {122, {1, 3, 2, 15}},
};

// ---- The slot table ------------------------------------------------------------------------------
const Register_slot kSlots[] = {
    Slot_of(kRead_frame, &Read_frame_KX120),
    Slot_of(kDestroy, &Destroy_KX120),
    Slot_of(kSet_long_parameter, &Set_long_parameter_KX120),
    Slot_of(kGet_long_parameter, &Get_long_parameter_KX120),
    Slot_of(kGet_parameter_info, &Get_parameter_info_KX120),
    Slot_of(kGet_enum_item, &Get_enum_item_KX120),
    Slot_of(kSet_ContSetup_sensorMode, &Accept_anything_KX120),
    Slot_of(kSet_controller_ad_converter, &Accept_anything_KX120),
    Slot_of(kSet_controller_adc_resolution, &Accept_anything_KX120),
    Slot_of(kSet_shutter_type, &Accept_anything_KX120),
    Slot_of(kSet_exposuretime, &Set_exposuretime_KX120),
    Slot_of(kAttach_port, &Attach_port_KX120),
    Slot_of(kCheck_controller, &Check_controller_KX120),
    Slot_of(kGet_image_size_y, &Get_image_size_y_KX120),
    Slot_of(kGet_image_size_x, &Get_image_size_x_KX120),
    Slot_of(kSet_controller_speed, &Set_controller_speed_KX120),
    Slot_of(kGet_controller_speed, &Get_controller_speed_KX120),
    Slot_of(kGet_controller_speeds, &Get_controller_speeds_KX120),
    Slot_of(185, &Post_process_frame_KX120),
    Slot_of(kReset_controller, &Reset_controller_KX120),
    Slot_of(kWrite_aux_port, &Write_aux_port_KX120),
    Slot_of(kRead_aux_port, &Read_aux_port_KX120),
    Slot_of(kCheck_data, &Check_data_Register),
    Slot_of(214, &Get_received_count_KX120),
    Slot_of(kStart_controller, &Start_controller_KX120),
    Slot_of(kStop_controller, &Stop_controller_KX120),
    Slot_of(kProgram_controller, &Program_controller_KX120),
    Slot_of(kLock_frame_data, &Lock_frame_data_KX120),
    Slot_of(kWAuxHook, &Read_mask_register_KX120),
};
// The 28 overrides of the family and slot 4, which hands out the rebuilt frame.
static_assert(std::size(kSlots) == 29, "every override of the family");

// A template for all three types: the initialiser copies it and replaces type code 6 with the code
// of the type being built.
const Register_family kFamily{6, sizeof(P), kSlots, std::size(kSlots), nullptr, 0};

}  // namespace

// ---- Construction ------------------------------------------------------------------------------
Controller_object* Init_controller_KX120(const Kx120_type& t) {
  // The shared table is constant, so the type code is set in a local copy.
  Register_family family = kFamily;
  family.type_code = t.type;
  O* o = Create_register_controller(family);
  if (o == nullptr) return nullptr;
  // -1 means that the count registers have not been read since the last mask load.
  // Post_process_frame_KX120 reads them when it finds this value.
  Kx120_private(o)->received = -1;
  // This has to come before the type's own data: it sets a common speed mask and option bits,
  // which the table record then replaces.
  Set_defaults_KX120(o);
  // The type's own slots and data.
  set_slot(o, kSet_acqmode, &Set_acqmode_KX120);
  set_slot(o, kGet_acqmode, &Get_acqmode_KX120);
  // The KX121 takes its exposure as three selected bytes and so needs its own online setter. It is
  // also the only variant here that gets an exposure step slot.
  if (t.variant == Kx120_variant::KX121) {
    set_slot(o, kSet_Exposure_Online, &Set_Exposure_Online_KX121);
    set_slot(o, kGet_exposure_step, &Get_exposure_step_KX121);
  } else {
    set_slot(o, kSet_Exposure_Online, &Set_Exposure_Online_KX120);
  }
  o->controller_type = t.type;
  std::memset(o->name, 0, sizeof o->name);
  // At most size - 1 characters are copied into the zeroed field, so a long name is cut but still
  // ends in a zero.
  std::strncpy(o->name, t.name, sizeof o->name - 1);
  o->speed_mask = static_cast<int32_t>(t.speed_mask);
  o->option_bits = static_cast<int32_t>(t.capability_mask);
  o->cleanscans = 1;
  o->controller_version = 0;
  o->controller_speed = 6;
  // Comes last because the computation uses the type record and the speed set above. Its result is
  // not checked, so an object whose geometry gives no count yet is still created.
  Set_exposuretime_KX120(o, 5.0);
  return o;
}

// The three creators differ only in the table code 6, 7 or 8 and ignore their argument. The lookup
// is dereferenced directly, so each of these codes must stay in the table.
Controller_object* Create_controller_KX120_T1(int32_t) { return Init_controller_KX120(*Kx120_type_of(6)); }
Controller_object* Create_controller_KX120_T2(int32_t) { return Init_controller_KX120(*Kx120_type_of(7)); }
Controller_object* Create_controller_KX121(int32_t) { return Init_controller_KX120(*Kx120_type_of(8)); }

void Set_defaults_KX120(O* o) {
  o->option_bits = 0x0EAB;
  o->controller_version = 0;
  o->controller_speed = 6;
  o->speed_mask = 172;
  kx12::Set_interface_words(o, 2048);
}

// The hook frees the expansion buffer, which belongs to this object and is not part of the private
// block itself.
int32_t Destroy_KX120(O* o) { return Destroy_register_controller(o, &Release_KX120); }

// ---- Parameters --------------------------------------------------------------------------------
int32_t Set_long_parameter_KX120(O* o, int32_t code, int32_t value) { return Set_by_rows(kLongRows, o, code, value); }
int32_t Get_long_parameter_KX120(O* o, int32_t code, int32_t* value) { return Get_by_rows(kLongRows, o, code, value); }
int32_t Get_parameter_info_KX120(O* o, int32_t code, Parameter_info* info) {
  return Describe_by_rows(kInfoRows, o, code, info);
}
int32_t Get_enum_item_KX120(O* o, int32_t code, int32_t index, int32_t* value) {
  return Item_by_rows(kItemRows, o, code, index, value, kPastEnd);
}
// Fills four slots: sensor mode, converter, converter resolution and shutter type. The caller is
// told the value was accepted, but nothing is stored or sent.
int32_t Accept_anything_KX120(O*, int32_t) { return 1; }

// ---- Exposure ----------------------------------------------------------------------------------
int32_t Set_exposuretime_KX120(O* o, double time) {
  Kx120_exposure e;
  e.effective_ms = -1;  // stays so when the time is refused
  // The time is judged together with unit, geometry, speed and readout code, so a later change of
  // any of these does not update the stored count until this method runs again.
  const int32_t ok = Compute_exposure_KX120(Type_of(o), time, o->expoTUnit, Pixels(o), Rows(o), o->controller_speed,
                                            o->acqmode, &e);
  // A geometry without a readout keeps the time but gives no count.
  if (ok == 0 && e.effective_ms < 0) return 0;
  o->exposuretime_setting = e.time;
  o->exposure_ms = e.effective_ms;
  // Without a readout the result is 0 and the previous count stays in place, although the time
  // above has already been stored.
  if (ok != 0) set_word(o, kWExposureCount, e.count);
  return ok;
}

int32_t Set_Exposure_Online_KX120(O* o, double time, int32_t unit) { return Set_online(o, time, unit, &Write_readout_count); }

int32_t Set_Exposure_Online_KX121(O* o, double time, int32_t unit) {
  return Set_online(o, time, unit, [](O* obj) {
    // The byte writer ends with select 0 in register 4, so the mode value has to follow it. In the
    // other order the last select would replace the mode.
    Write_kx121_bytes(obj, kShifts);
    Get_mode_register_value_KX120(obj);
  });
}

// The step depends on the unit alone: 5 for units 3 to 5 and 1 for the rest.
int32_t Get_exposure_step_KX121(O* o) { return o->expoTUnit >= 3 && o->expoTUnit <= 5 ? 5 : 1; }

// ---- Readout codes -----------------------------------------------------------------------------
int32_t Set_acqmode_KX120(O* o, int32_t mode) {
  const int32_t code = Acquisition_code_KX120(Type_of(o), mode);
  // A mode the type does not offer gives a negative code and is refused before acqmode or the
  // three words are touched.
  if (code < 0) return Refuse_value(o);
  o->acqmode = code;
  Kx120_mode_split s;
  // The code is split back into kind and flags so that parameters 120, 122 and 123 and the value
  // for register 4 follow the new mode.
  Get_readout_mode_code_KX120(code, &s);
  Store_split(o, s);
  return 1;
}

int32_t Get_acqmode_KX120(O* o) { return Acquisition_mode_KX120(Type_of(o), o->acqmode); }

int32_t Get_mode_register_value_KX120(O* o) {
  const int32_t v = Mode_register_value_KX120(get_word(o, kWReadoutKind), get_word(o, kWReadoutFlagA),
                                              get_word(o, kWReadoutFlagB));
  // Register 4 also takes the KX121's byte selects, so this write belongs after any exposure
  // bytes. The value sent is returned too, since the register is not read back.
  Write_register(o, kRegMode, v);
  return v;
}

// ---- Port, speed, sizes, auxiliary port -------------------------------------------------------
int32_t Attach_port_KX120(O* o, int32_t address) { return kx12::Attach_port(o, address); }

int32_t Check_controller_KX120(O* o) {
  // The result is 1 whatever happens at the port, so it does not tell whether a controller
  // answered.
  kx12::Reinit_port(o);
  return 1;
}

int32_t Get_image_size_y_KX120(O* o) { return Pixels(o); }
int32_t Get_image_size_x_KX120(O* o) { return Rows(o); }
int32_t Set_controller_speed_KX120(O* o, int32_t speed) {
  // The speed is kept as given and nothing is sent. It takes effect through the exposure
  // computation the next time an exposure is set.
  o->controller_speed = speed;
  return 1;
}
int32_t Get_controller_speed_KX120(O* o) { return o->controller_speed; }
int32_t Get_controller_speeds_KX120(O* o) { return o->speed_mask; }

// The read is itself the command. The mask load, programming and stop issue the same read and drop
// the value.
int32_t Reset_controller_KX120(O* o) { return Read_register(o, kRegReset); }
int32_t Write_aux_port_KX120(O* o, int32_t value) {
  Write_register(o, kRegAux, value & 0xFF);
  return 1;
}
int32_t Read_aux_port_KX120(O* o) { return Read_register(o, kRegAux); }
int32_t Get_received_count_KX120(O* o) { return Kx120_private(o)->received; }
int32_t Read_mask_register_KX120(O* o) {
  // The read is done for its access to the register; the value is dropped and 1 is returned.
  Read_register(o, kRegMask);
  return 1;
}

void Reset_interface_KX120(O* o) { kx12::Reset_interface(o); }

// ---- Mask load, programming, start and stop ---------------------------------------------------
int32_t Load_readout_mask_KX120(O* o) {
  // Shared by programming and stop. It loads exposure, clean scans and mask in that order, then
  // sizes the image and the expansion buffer for the pixels the mask lets through.
  const Kx120_type& t = Type_of(o);
  P* p = Kx120_private(o);
  int32_t pixels = 0, rows = 0;
  if (Get_diode_array_geometry(o->sensor_type, &pixels, &rows, nullptr, nullptr, nullptr, nullptr) == 0)
    pixels = rows = 0;
  // Forces the counts to be read again for the first frame after this load. Later frames reuse
  // them until the next load, which fits a mask that does not change in between.
  p->received = -1;
  o->image_height2 = pixels;
  o->image_width2 = rows;
  Read_register(o, kRegReset);
  if (t.variant == Kx120_variant::KX121) {
    Write_register(o, kRegMode, kSelectClear);
    Write_register(o, kRegCountLow, 0);
    Write_kx121_bytes(o, kSelects);
  } else {
    Write_readout_count(o);
  }
  // Sent as a complement in 8 bits: 1 clean scan goes out as 0xFE. Types without the register skip
  // the write.
  if (t.clean_scan_register) Write_register(o, kRegCleans, ~o->cleanscans & 0xFF);

  const std::vector<Kx120_region_y> regions = Regions_of(o);
  Kx120_mask mask;
  if (Build_readout_mask_KX120(t, pixels, rows, regions.data(), regions.size(), &mask) == 0) {
    // No diode array chosen: nothing to mask, nothing to read.
    std::memset(p->mask, 0, sizeof p->mask);
    // The image gets a height of 0, yet the result is 1, so an object with no array chosen can
    // still be programmed.
    p->read = p->skipped = 0;
    o->image_height = o->image_height2 = 0;
    return 1;
  }
  // The mask bytes outlive this call because counting the received pixels and expanding a frame
  // both need to know which pixels were left out.
  std::memcpy(p->mask, mask.bytes, sizeof p->mask);
  Read_register(o, kRegMode);
  Write_register(o, kRegReset, 0);
  size_t from = 0;
  // For such a type the first value of the stream is sent alone and followed by another write to
  // register 14. The loop below then starts at index 1 so that it is not sent twice.
  if (t.leading_one) {
    Write_register(o, kRegMask, mask.stream[0]);
    Write_register(o, kRegReset, 0);
    from = 1;
  }
  // The whole stream goes to one register, so its order is all that places a value on a pixel.
  for (size_t i = from; i < mask.stream.size(); ++i) Write_register(o, kRegMask, mask.stream[i]);
  if (t.leading_zero) Read_register(o, kRegMaskEnd);

  p->read = mask.read_count;
  // A masked frame is shorter than the array: the height becomes the number of pixels read, while
  // the width stays the number of arrays.
  o->image_height = o->image_height2 = mask.read_count;
  o->image_width = rows;
  const uint32_t bytes = static_cast<uint32_t>(Expansion_buffer_bytes_KX120(pixels, rows));
  // The old buffer goes first because geometry may have changed its size. If the new allocation
  // fails, the size is 0 and the load still returns 1; frames are then delivered without
  // expansion.
  Release_KX120(o);
  p->expansion = static_cast<uint8_t*>(Alloc_memory(bytes));
  p->expansion_bytes = p->expansion != nullptr ? bytes : 0;
  if (p->expansion != nullptr) std::memset(p->expansion, 0, bytes);
  return 1;
}

int32_t Program_controller_KX120(O* o) {
  Reset_interface_KX120(o);
  kx12::Reinit_port(o, true);
  // Has to run before the pad is worked out, since it sets image_height and image_width.
  Load_readout_mask_KX120(o);
  if (o->interface_type == 11 || o->interface_type == 20) {
    // The card moves 32-bit words: a frame of an odd number of 16-bit
    // pixels comes behind a pad, which the data collection skips.
    const int64_t frame = static_cast<int64_t>(o->image_height) * o->image_width;
    // 511 pixels by 1 array is odd and gets a pad of 2 bytes, while 511 by 2 needs none. At 4
    // bytes per pixel each pixel already fills a 32-bit word.
    const bool odd = (frame & 1) != 0 && o->bytes_per_pixel == 2;
    if (Datacollect_object* d = Datacollect_of(o)) {
      Kelda_SetLongParam(d, kDcFrameInfoBytes, odd ? 2u : 0u);
      Kelda_SetLongParam(d, kDcInfoIncluded, 0);
    }
    // The flag is stored even when no data collection is attached.
    set_word(o, kWOddFrameFlag, odd ? 1 : 0);
  }
  Set_status_bits(o, kObjStatusProgrammed);
  Read_register(o, kRegReset);
  // Written last because loading the exposure of a KX121 leaves register 4 on a byte select.
  Get_mode_register_value_KX120(o);
  return 1;
}

int32_t Start_controller_KX120(O* o) {
  // The write to register 12 is the start command; the status bit is set after it.
  Write_register(o, kRegStart, 0);
  Set_status_bits(o, kObjStatusRunning);
  return 1;
}

int32_t Stop_controller_KX120(O* o) {
  Read_register(o, kRegReset);
  Clear_status_bits(o, kObjStatusPortReinit);
  // Loading everything again leaves the controller ready for another start without a new call of
  // Program_controller_KX120. It also sets the received count back to -1.
  Load_readout_mask_KX120(o);
  Set_status_bits(o, kObjStatusProgrammed);
  Read_register(o, kRegReset);
  Get_mode_register_value_KX120(o);
  return 1;
}

// ---- Frames ------------------------------------------------------------------------------------
int32_t Read_received_count_KX120(O* o) {
  P* p = Kx120_private(o);
  // Reads registers 2 and 0, the pair that takes the exposure count on a write for T1 and T2. A
  // high byte of 2 and a low byte of 3 give 515 pixels.
  const int32_t n = (Read_register(o, kRegCountHigh) & 0xFF) * 256 + (Read_register(o, kRegCountLow) & 0xFF);
  const Kx120_counts c = Read_pixel_count_KX120(p->mask, Pixels(o), n, o->image_height2, o->image_width2);
  p->received = c.received;
  p->read = c.read;
  p->skipped = c.skipped;
  return c.received;
}

int32_t Post_process_frame_KX120(O* o) {
  P* p = Kx120_private(o);
  if (p->locked_frame == nullptr) return 0;
  // Nothing to rebuild for this code: 1 is returned with expanded still 0, and Read_frame_KX120
  // copies the locked frame itself.
  if (!Post_processed_code(o->acqmode)) return 1;
  if (p->received == -1) Read_received_count_KX120(o);
  if (p->expansion == nullptr) return 0;
  const int32_t b = o->bytes_per_pixel == 4 ? 4 : 2;
  const Kx120_counts c{p->received, p->read, p->skipped};
  // The limit keeps the expansion within the locked memory. With 1 byte per pixel, 1000 bytes
  // count as 1000 pixels and would give 2000 bytes at the assumed width of 2; the result is held
  // to 1000.
  const size_t frame_bytes = std::min<size_t>(static_cast<size_t>(std::max(p->locked_pixels, 0)) * static_cast<size_t>(b),
                                              p->locked_bytes);
  Expand_frame_data_KX120(p->mask, Pixels(o), Rows(o), c, b, p->locked_frame, frame_bytes, p->expansion,
                          p->expansion_bytes);
  // Tells Read_frame_KX120 to copy from the expansion buffer instead of the locked frame.
  p->expanded = 1;
  return 1;
}

int32_t Lock_frame_data_KX120(O* o, void** address, int32_t* size) {
  P* p = Kx120_private(o);
  if (address != nullptr) *address = nullptr;
  if (size != nullptr) *size = 0;
  // Outputs and frame state are cleared before anything can fail, so a failed lock leaves no
  // pointer or expanded flag from an earlier frame.
  p->locked_frame = nullptr;
  p->locked_pixels = 0;
  p->locked_bytes = 0;
  p->expanded = 0;
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return 0;
  o->frame_marked = 1;
  void* frame = nullptr;
  Kelda_LockFrameData(d, &frame);
  uint32_t bytes = 0;
  // The value is treated as a number of bytes, despite the constant's name: it is divided by the
  // pixel width below and returned as the size.
  Kelda_GetLongParam(d, kDcPixelsPerFrame, &bytes);
  if (frame == nullptr) return 0;
  const int32_t b = o->bytes_per_pixel > 0 ? o->bytes_per_pixel : 2;
  p->locked_frame = static_cast<uint8_t*>(frame);
  p->locked_pixels = static_cast<int32_t>(bytes / static_cast<uint32_t>(b));
  p->locked_bytes = bytes;
  // The result is ignored on purpose of the return value: the lock counts as done even if the
  // frame could not be expanded. The caller's address and size describe the raw frame either way.
  Post_process_frame_KX120(o);
  if (address != nullptr) *address = frame;
  if (size != nullptr) *size = static_cast<int32_t>(bytes);
  return 1;
}

void* Read_frame_KX120(O* o, void* buffer) {
  P* p = Kx120_private(o);
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return nullptr;
  void* frame = nullptr;
  int32_t size = 0;
  if (Lock_frame_data_KX120(o, &frame, &size) == 0) {
    // The lock sets the mark before it knows whether there is a frame, so it has to be taken back
    // here.
    o->frame_marked = 0;
    return nullptr;
  }
  if (buffer != nullptr) {
    if (p->expanded != 0) {
      // The whole array: pixels x rows, 0 at every masked pixel.
      const size_t b = o->bytes_per_pixel == 4 ? 4 : 2;
      const size_t full = static_cast<size_t>(Pixels(o)) * static_cast<size_t>(Rows(o)) * b;
      // Copies the full array size, which can be more than the raw frame, so the caller's buffer
      // must have room for pixels x rows. The copy never reads beyond the expansion buffer.
      std::memcpy(buffer, p->expansion, std::min<size_t>(full, p->expansion_bytes));
    } else if (size > 0) {
      std::memcpy(buffer, frame, static_cast<size_t>(size));
    }
  }
  // The pointer is dropped before the unlock because the frame memory must not be used afterwards.
  p->locked_frame = nullptr;
  p->expanded = 0;
  Kelda_UnlockFrameData(d, static_cast<uint32_t>(o->unlock_argument));
  call_slot<int32_t>(o, kClear_frame_status);
  o->frame_marked = 0;
  // A null buffer still locks and releases the frame, but its result looks the same as a failure.
  return buffer;
}
