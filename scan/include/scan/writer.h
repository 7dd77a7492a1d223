#pragma once
// The scan-control-code writer: turns the readout set-up of an older
// controller (its readout parameter block, the SuperROI of its regions and
// the request) into one byte program, with an optional listing file through
// the Scrivel logging library.
#include <cstdint>

#include "scan/bytecode.h"
#include "scan/superroi.h"

struct Controller_object;

// Writes the program into buffer (or only counts it when buffer is null).
// The limit is the request's size (0x8000 without a request), and never more
// than buffer_size when a buffer is given: nothing is written at or beyond
// it. *count always receives the full length. 1 on success; 0 when the
// program (or its padding to the minimum length) does not fit the limit
// (request status 1), when the SuperROI or the operation list cannot be
// built for lack of memory (status 3, count 0, nothing written) or when the
// four-port selector cannot be read (status 2).
int16_t Write_scan_control_code(Controller_object* o, Scan_code_request* request, int32_t* count, uint8_t* buffer,
                                int32_t buffer_size);

// Chip-class sizes: 1 along x, 2 along y, 3 and 4 the half sizes; 0 for
// other size numbers.
int32_t Get_chip_class_size(Controller_object* o, int32_t size_number);
// 1 when the row is at most (size 1 - 4) / 2 and the column at most size 2 / 2.
int32_t Get_half_chip_split(Controller_object* o, int32_t column, int32_t row);

// Skip factor and ratio of the split readout from the skip mode.
void Scan_skip_factors(Controller_object* o, int32_t* factor, int32_t* ratio);

// The counter of numbered listing files ("GSCC-%03d.SCC"), for tests.
void Reset_scan_listing_counter();
