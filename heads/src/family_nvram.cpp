// The table routines of a family over its table-id map (family_nvram.h).
#include "heads/family_nvram.h"

#include "heads/nvram_access.h"
#include "heads/nvram_store.h"

// Lets a write, read or erase through only when the family's map knows the table id; otherwise the
// result is 0 and NVRAM is not touched. Writes and reads pass on the table id and offset and use
// the map just as a gate.
int32_t Write_nvram_table_Family(Controller_object* o, Nvram_table_map map, int32_t table, int32_t offset,
                                 const void* data, int32_t n) {
  int32_t address = 0;
  if (map(table, &address) == 0) return 0;
  return Write_nvram_Common(o, table, offset, data, n);
}

int32_t Read_nvram_table_Family(Controller_object* o, Nvram_table_map map, int32_t table, int32_t offset, void* data,
                                int32_t n) {
  int32_t address = 0;
  if (map(table, &address) == 0) return 0;
  return Read_nvram_Common(o, table, offset, data, n);
}

int32_t Erase_nvram_table_Family(Controller_object* o, Nvram_table_map map, int32_t table) {
  int32_t address = 0;
  if (map(table, &address) == 0) return 0;
  // The erase does use the mapped address, to find the page to wipe.
  return Erase_nvram_page(o, Get_nvram_page_of_address(address));
}
