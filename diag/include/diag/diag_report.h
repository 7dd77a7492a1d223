#pragma once
// The least of the report helpers the scan-page listings use: the log-to-file
// option items of a camera head, and the header, system, sensor-mode and
// rule lines of a report beside the host program.
#include <cstdint>
#include <cstdio>

#include "core/controller_object.h"

constexpr int32_t kLogItemScanPages = 48;
constexpr int32_t kLogItems = 128;

// The log-to-file option items of a camera head (kept in private words
// 216..219, one bit per item 0..127).
bool Is_log_file_enabled(Controller_object* o, int32_t item, int32_t mode);
void Set_log_file_item(Controller_object* o, int32_t item, bool on);

void Write_rule_line(FILE* f, char c, int32_t width);
// The report name between two '=' rules; flag 1 adds the time stamp line.
void Write_report_header(FILE* f, const char* name, int32_t width, int32_t flag);
void Write_system_info_block(FILE* f, Controller_object* o, int32_t width);
void Write_sensor_mode_block(Controller_object* o, FILE* f, int32_t width);
// Pads the text (a buffer of size bytes) with blanks to the width.
void Pad_with_blanks(char* text, int32_t width, int32_t size);
