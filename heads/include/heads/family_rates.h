#pragma once
// Parameter 95 (the ADC rate) of a family whose rates are the supported-rate
// mask of object word 7051: its items and its description, for the rows of
// the families' parameter tables.
#include <cstdint>

#include "heads/heads.h"

// The index-th rate of the mask (rising speed); false past the last.
bool Adc_rate_list_item(Controller_object* o, int32_t index, int32_t* value);
// Builds the list first when the mask is empty; false without rates. The
// count is the number of rates and the default the fastest.
bool Describe_adc_rate_list(Controller_object* o, int32_t code, Parameter_info* info);
