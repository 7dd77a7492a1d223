#pragma once
// The table routines of a family over its own table-id map: an id the map
// does not know answers 0; the others go through slots 397/398 (which route
// them to the flash or the family's own memory) or erase their flash page.
#include <cstdint>

#include "heads/heads.h"

using Nvram_table_map = int32_t (*)(int32_t id, int32_t* address);

int32_t Write_nvram_table_Family(Controller_object* o, Nvram_table_map map, int32_t table, int32_t offset,
                                 const void* data, int32_t n);
int32_t Read_nvram_table_Family(Controller_object* o, Nvram_table_map map, int32_t table, int32_t offset, void* data,
                                int32_t n);
int32_t Erase_nvram_table_Family(Controller_object* o, Nvram_table_map map, int32_t table);
