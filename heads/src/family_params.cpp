// The parameter rows several families describe alike (family_template.h).
#include "heads/family_template.h"

namespace family_params {

namespace {
using O = Controller_object;
// The offset counts 32-bit words and comes from the family row. Zero or less means the family has
// no such word, so callers must expect null.
int32_t* Ext_word(O* o, int32_t word) {
  auto* x = static_cast<int32_t*>(private_block(o)->ext_record);
  return x != nullptr && word > 0 ? x + word : nullptr;
}
int32_t Ext_shutter(O* o) {
  const Head_family_row* row = Head_family_of(o);
  // A missing row, record or word reads as 0, the same as a stored 0.
  const int32_t* w = row != nullptr ? Ext_word(o, row->ext_shutter_word) : nullptr;
  return w != nullptr ? *w : 0;
}
int32_t* Aux_mask(O* o) {
  const Head_family_row* row = Head_family_of(o);
  return row != nullptr ? Ext_word(o, row->ext_aux_mask_word) : nullptr;
}
bool Ttl(const O* o) { return get_private_byte(o, kPByteTtlControl) != 0; }
}  // namespace

const int32_t kItems96[2] = {8, 9};

bool Describe_85(O* o, int32_t, Parameter_info* i) {
  i->count = Count_options(o);
  i->maximum = i->count;
  i->default_value = Get_chip_flag_code(o, o->sensor_type);
  return true;
}
bool Item_85(O* o, int32_t index, int32_t* value) {
  const int32_t v = Get_option_code(o, index);
  if (v < 0) return false;
  *value = v;
  return true;
}
bool Describe_86(O* o, int32_t, Parameter_info* i) {
  // A record word of 6 leaves one choice, the current shutter_type; any other value gives two.
  i->count = Ext_shutter(o) == 6 ? 1 : 2;
  i->default_value = Ext_shutter(o);
  return true;
}
bool Item_86(O* o, int32_t index, int32_t* value) {
  if (Ext_shutter(o) == 6) {
    if (index != 0) return false;
    *value = o->shutter_type;
    return true;
  }
  // With a record word of 3, index 0 yields 3 and index 1 yields 6.
  if (index < 0 || index > 1) return false;
  *value = index == 0 ? Ext_shutter(o) : 6;
  return true;
}
int32_t Set_89(O* o, int32_t v) {
  // The setters here share these results: 1 for accepted, 2 for a value out of range, 0 for
  // refused or failed.
  if (v != 0 && v != 1) return 2;
  o->param89 = v;
  return 1;
}
bool Describe_91(O* o, int32_t, Parameter_info* i) {
  if (!Ttl(o)) return false;
  i->current = call_slot<int32_t>(o, kRead_aux_port);
  return true;
}
// Reads the port without the TTL test that Describe_91 makes first.
int32_t Get_91(O* o) { return call_slot<int32_t>(o, kRead_aux_port); }
namespace {
int32_t Set_aux(O* o, int32_t v, bool checked) {
  if (!Ttl(o)) return 0;
  if (v < 0 || v > 255) return 2;
  const int32_t* mask = Aux_mask(o);
  // With no mask word or a zero mask no write is made, yet the set counts as done.
  if (mask == nullptr || *mask == 0) return 1;
  const int32_t written = call_slot<int32_t>(o, kWrite_aux_port, v);
  // The unchecked variant reports success even when the port write returned 0.
  return !checked || written != 0 ? 1 : 0;
}
}  // namespace
int32_t Set_91(O* o, int32_t v) { return Set_aux(o, v, false); }
int32_t Set_91_checked(O* o, int32_t v) { return Set_aux(o, v, true); }
bool Item_95(O* o, int32_t index, int32_t* value) {
  // Room for one code per bit of the 32-bit mask.
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  if (index < 0 || index >= n) return false;
  *value = codes[index];
  return true;
}
int32_t Set_95(O* o, int32_t v) { return call_slot<int32_t>(o, kSet_controller_speed, v); }
int32_t Set_96(O* o, int32_t v) { return call_slot<int32_t>(o, kSet_controller_ad_converter, v); }
bool Describe_355(O* o, int32_t, Parameter_info* i) {
  const int32_t* mask = Aux_mask(o);
  if (!Ttl(o) || mask == nullptr) return false;
  i->current = *mask;
  return true;
}
// Works without TTL control, and gives 0 when the family has no mask word.
int32_t Get_355(O* o) {
  const int32_t* mask = Aux_mask(o);
  return mask != nullptr ? *mask : 0;
}
// Stores the mask without writing the port. Storing 0 turns later sets of parameter 91 into calls
// that succeed without a write.
int32_t Set_355(O* o, int32_t v) {
  int32_t* mask = Aux_mask(o);
  if (!Ttl(o) || mask == nullptr) return 0;
  if (v < 0 || v > 255) return 2;
  *mask = v;
  return 1;
}

}  // namespace family_params
