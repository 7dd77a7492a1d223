#pragma once
// The NVRAM access routines of a camera-head object: the protocols of
// heads/nvram_protocol.h over the object's port (Write_camera_register and
// Read_camera_register, so every access is filtered and logged like any
// other), with the access stamps in the private block (words 373..378).
#include <cstdint>

#include "heads/nvram_protocol.h"

struct Controller_object;

// The register bus of the object's port (context null without a port).
Nvram_bus Head_nvram_bus(Controller_object* o);
// Milliseconds between the last access stamps of the object:
// Get_diag_elapsed_ms (diag/timing_logs.h).

// Command method. Without a port object: 0 and error 11, nothing sent.
int32_t Read_nvram_by_command(Controller_object* o, int32_t address, void* buffer, int32_t count, int32_t* error);
int32_t Read_nvram_address(Controller_object* o, int32_t address, void* buffer, int32_t count);
int32_t Write_nvram_by_command(Controller_object* o, int32_t address, const void* data, int32_t count,
                               int32_t* error);
int32_t Write_nvram_address(Controller_object* o, int32_t address, const void* data, int32_t count);
// page: -1 bulk, 0..7 a page index or a page address; any other value does nothing.
void Erase_nvram_by_command(Controller_object* o, int32_t page);

// Block method. On the demo interface (with a port object) every operation
// answers 1 without register access.
int32_t Erase_nvram_page_new_method(Controller_object* o, int32_t page, int32_t flag, int32_t* error);
int32_t Write_nvram_new_method(Controller_object* o, int32_t address, const void* data, int32_t count,
                               int32_t* error);
// Skips the busy check when bit 0x80 of diagnostic argument 185 is set.
int32_t Read_nvram_new_method(Controller_object* o, int32_t address, void* buffer, int32_t count, int32_t* error);
