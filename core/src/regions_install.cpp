// Stores the readout-region routines in their method slots.
#include "core/regions.h"

void Install_methods_Regions(Controller_object* o) {
  set_slot(o, 135, &Get_image_size_y_Generic);
  set_slot(o, 136, &Get_image_size_x_Generic);
  set_slot(o, 156, &Set_groupsize_y_Generic);
  set_slot(o, 157, &Get_groupsize_y_Generic);
  set_slot(o, 158, &Set_groupsize_x_Generic);
  set_slot(o, 159, &Get_groupsize_x_Generic);
  set_slot(o, 160, &Add_access_rect_Generic);
  set_slot(o, 161, &Get_newest_access_rect_Generic);
  set_slot(o, 162, &Get_access_rect_by_index_Generic);
  set_slot(o, 163, &Set_image_access_rect_Generic);
  set_slot(o, 164, &Get_sideeffice_rect_Generic);
  set_slot(o, 166, &Rebuild_readout_pattern_Generic);
  set_slot(o, 167, &Get_region_pixel_map_Generic);
  set_slot(o, 168, &Get_region_line_map_Generic);
  set_slot(o, 169, &Add_access_rect_2_Generic);
  set_slot(o, 170, &Get_newest_access_rect_2_Generic);
  set_slot(o, 171, &Clear_access_pattern_Generic);
  set_slot(o, 172, &Set_use_accesspattern_x_Generic);
  set_slot(o, 173, &Get_use_accesspattern_x_Generic);
  set_slot(o, 174, &Set_use_accesspattern_y_Generic);
  set_slot(o, 175, &Get_use_accesspattern_y_Generic);
  set_slot(o, 176, &Undo_last_accregion_Generic);
  set_slot(o, 177, &Get_region_group_x_Generic);
  set_slot(o, 178, &Get_region_group_y_Generic);
  set_slot(o, 179, &Get_pattern_size_x_Generic);
  set_slot(o, 180, &Get_pattern_size_y_Generic);
  set_slot(o, 181, &Get_region_by_insertion_Generic);
  set_slot(o, 182, &Set_region_flag_Generic);
  set_slot(o, 183, &Get_region_flag_Generic);
  set_slot(o, 184, &Get_region_value_Generic);
  set_slot(o, 217, &Set_bytes_per_pixel_Generic);
  set_slot(o, 218, &Get_bytes_per_pixel_Generic);
}
