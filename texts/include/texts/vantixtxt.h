#pragma once
// VantixTXT32: the numbered message texts, the enumeration texts and the
// version text of the system. Every text is copied into the caller's bounded
// buffer: a text longer than the buffer is cut to size - 1 characters and
// terminated, never written past the buffer.
#include <stdint.h>

#include "platform/export.h"

// Version selector this library answers (one numbering for the whole system).
#define VANTIXTXT_VERSION_SELECTOR 3
// Version texts are at most this many characters, terminator included.
#define VANTIXTXT_VERSION_TEXT_SIZE 20

// Copies the text of message `number` into buffer (at most size - 1
// characters and a terminator). Returns the number of characters copied, not
// counting the terminator; 0 for an unknown number (the buffer then holds an
// empty text), for a null buffer or a size below 1.
VX_EXPORT int32_t Vantix_LoadString(int32_t number, char* buffer, int32_t size);

// Display text of item `value` of the enumerated parameter `parameter`
// (interface types 99, sensor types 129 from the sensor-chip database, speed
// codes 95, scaling types 110, exposure time units 155) into buffer, cut and
// terminated as above. Returns 1 when the value has a text, 0 otherwise (the
// buffer is then left as it was).
VX_EXPORT int16_t VantixTXT_GetEnumString(int32_t parameter, int32_t value, char* buffer, int32_t size);

// Message number of the display text of item `value` of parameter
// `parameter`, for callers that load it with Vantix_LoadString; 0 when the
// value has no numbered text (sensor names are not numbered texts).
VX_EXPORT int32_t VantixTXT_GetResID(int32_t parameter, int32_t value);

// Version text for selector 3 into buffer (at most 20 characters, terminator
// included); returns the number of characters copied. Any other selector
// returns 0 and leaves the buffer alone.
VX_EXPORT int32_t VantixTXT_Get_DLLVersionString(int32_t selector, char* buffer);

// Sets *number to 0, gets the version text and, when that succeeded, folds
// its parts (split at "." and ",") as number = number * 100 + part, so that
// "2.6.24.0" gives 2062400. Returns the result of the text call.
VX_EXPORT int32_t VantixTXT_Get_DLLVersion(int32_t selector, int32_t* number);
