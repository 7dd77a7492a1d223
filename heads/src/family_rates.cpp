// Parameter 95 over the supported-rate mask (family_rates.h).
#include "heads/family_rates.h"

// Presents the rates in speed_mask as an indexed list whose last code is the default. Describing
// the list first builds an empty mask if the private block has a builder; fetching an item does
// not, so describe before reading items.
bool Adc_rate_list_item(Controller_object* o, int32_t index, int32_t* value) {
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  if (index < 0 || index >= n) return false;
  *value = codes[index];
  return true;
}

bool Describe_adc_rate_list(Controller_object* o, int32_t, Parameter_info* info) {
  Camera_private_block* p = private_block(o);
  if (o->speed_mask == 0 && p->build_adc_speed_list != nullptr) p->build_adc_speed_list(o);
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  // Also keeps codes[n - 1] below from indexing -1.
  if (n == 0) return false;
  info->count = n;
  info->default_value = codes[n - 1];
  return true;
}
