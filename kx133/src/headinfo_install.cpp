// The slots of the head information, register words, NVRAM pages and speed
// option, installed by the family's base initialiser after the defaults.
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"

// The private block must already be allocated, because the head fields are written through it.
void Install_methods_KX133_headinfo(Controller_object* o) {
  set_slot(o, kKX133SlotSetCleanStrips, &Set_clean_strips_KX133);
  set_slot(o, kKX133SlotGetCleanStrips, &Get_clean_strips_KX133);
  set_slot(o, kKX133SlotParam329Double, &Get_param329_double_KX133);
  set_slot(o, kKX133SlotPixelTime, &Get_intrapixel_pixel_time_KX133);
  set_slot(o, kSet_acqmode, &Set_acqmode_KX133);
  set_slot(o, kKX133SlotHeadTypeByte, &Read_status_option_KX133);
  set_slot(o, kKX133SlotProbeSpeedOption, &Probe_speed_option_KX133);
  set_slot(o, kKX133SlotSetSpeedOption, &Set_speed_option_KX133);
  set_slot(o, kKX133SlotGetSpeedOption, &Get_speed_option_KX133);
  set_slot(o, kKX133SlotRunModeWord, &Get_run_mode_word_KX133);
  set_slot(o, kKX133SlotHeadOptionByte, &Read_head_option_byte_KX133);
  set_slot(o, kKX133SlotClearHeadOption, &Clear_head_option_byte_KX133);
  // This one pair serves the Nelto as well. The routine table is picked at call time from
  // controller_type, which has not received its final value when the base initialiser runs this.
  set_slot(o, kRead_nvram_info, &Read_nvram_info_KX133);
  set_slot(o, kWrite_nvram, &Write_nvram_KX133);
  set_slot(o, kRead_nvram, &Read_nvram_KX133);
  KX133_headinfo_fields& h = KX133_private(o)->head;
  // Allocation cleared the whole private block, so only fields that must start with something
  // other than 0 are set here.
  h.selection_mask = 7;
  h.clock_ratio = 0.5;
  h.status_mask = 0xFF;
}
