// The family's diagnostic codes: 301 (the option items of the extension and
// CSC records), 350 (the gate flags), 352 (the host flag word of table 371)
// and 353 (the set values of table 371). The dispatcher reaches them only
// on a Yarvane object; each handler checks the records it writes.
#include "diag/diag_heads.h"
#include "yarvane/yarvane.h"

using O = Controller_object;

namespace {
// The code must be 181 to 185, which gives index 0 to 4, so callers test it with Is_cell first.
// The reference lets a handler both read and assign the cell.
int32_t& Cell(O* o, int32_t code) { return o->Diag_argument_cells[code - 181]; }
bool Is_cell(int32_t code) { return code >= 181 && code <= 185; }

// ---- 301 ----
constexpr int32_t kItems301 = 14;

// The field of an item as a value (false: no such item or record).
bool Item_value(O* o, int32_t item, int32_t* value) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  const Yarvane_csc_record* c = Yarvane_csc(o);
  // Both records are required even for an item that needs only one, so a half-built object gives
  // no value at all.
  if (x == nullptr || c == nullptr) return false;
  switch (item) {
    case 1: *value = x->setup_flag; return true;
    case 2: *value = x->gpm_enabled; return true;
    case 3: *value = x->diag301_option3; return true;
    case 4: *value = x->extra_option; return true;
    case 5: *value = x->dif_from_file; return true;
    case 6: *value = x->tg_write_poll; return true;
    case 7: *value = x->tg_read_poll; return true;
    case 8: *value = x->raw_em_dac; return true;
    case 9: *value = x->raw_iit_dac; return true;
    case 10: *value = c->single_gain_mode; return true;
    // Item 11 has no field in either record; its value is the private byte 291, for reading here
    // and for writing in Set_item.
    case 11: *value = get_private_byte(o, 291); return true;
    case 12: *value = x->diag301_value12; return true;
    case 13: *value = c->diag_option13; return true;
    case 14: *value = x->diag301_value14; return true;
    default: return false;
  }
}

// Stores an item and passes it on to table 371 where the item has a writer. An unknown item or a
// missing record changes nothing, and the caller is not told.
void Set_item(O* o, int32_t item, int32_t v) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (x == nullptr || c == nullptr) return;
  // Every nonzero value, negative ones too, becomes 1. Items 12 and 14 use the number itself
  // instead.
  const uint8_t flag = v != 0 ? 1 : 0;
  switch (item) {
    case 1: x->setup_flag = flag; break;
    case 2: x->gpm_enabled = flag; break;
    case 3: x->diag301_option3 = flag; break;
    case 4: x->extra_option = flag; break;
    case 5:
      // The writer is given only the object, not the flag, so the field is stored before the call.
      // Items 6 and 7 keep the same order.
      x->dif_from_file = flag;
      Write_tg_dif_flag_Yarvane(o);
      break;
    case 6:
      x->tg_write_poll = flag;
      Write_tg_poll_flags_Yarvane(o);
      break;
    case 7:
      x->tg_read_poll = flag;
      Write_tg_poll_flags_Yarvane(o);
      break;
    case 8:
      // Leaving raw mode turns a stored DAC value back into a gain. Above 1000 it cannot be a
      // gain, so 2500 becomes 1 while 800 stays. This happens only on the change from set to
      // clear, and before the flag is overwritten, because the test needs the old flag.
      if (x->raw_em_dac != 0 && flag == 0 && c->em_gain > 1000) c->em_gain = 1;
      x->raw_em_dac = flag;
      break;
    case 9:
      // The same rule as item 8, with 100 as the highest intensifier gain that survives the
      // change.
      if (x->raw_iit_dac != 0 && flag == 0 && x->iit_gain > 100) x->iit_gain = 1;
      x->raw_iit_dac = flag;
      break;
    case 10: c->single_gain_mode = flag; break;
    case 11: set_private_byte(o, 291, flag); break;
    // Accepted values run from 1 to row_predummy - 1; others become 1. With row_predummy 10, a 9
    // is kept and a 10 is stored as 1.
    case 12: x->diag301_value12 = static_cast<int16_t>(v > 0 && v < o->row_predummy ? v : 1); break;
    case 13: c->diag_option13 = flag; break;
    case 14: x->diag301_value14 = v; break;
    default: break;
  }
}

// ---- 350 ----
uint8_t* Gate_flag(O* o, int32_t selector) {
  // The pointer leads into the live record, so a write through it takes effect at once. Null means
  // no record or a selector outside 1 to 4, and callers must test for it.
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return nullptr;
  switch (selector) {
    case 1: return reinterpret_cast<uint8_t*>(&x->gate_board_kind);  // its low byte
    case 2: return &x->hold;
    case 3: return &x->gating_enable;
    case 4: return &x->gpm_marker_set;
    default: return nullptr;
  }
}

int32_t Change_host_flags(O* o, uint16_t set, uint16_t clear) {
  uint16_t flags = 0;
  if (Read_tg_flags_Yarvane(o, &flags) == 0) return 0;
  // The clear mask is applied last, so a bit named in both masks ends up clear. Flags 0x5 with set
  // 0x2 and clear 0x4 give 0x3. The other bits keep the value just read, which is why a failed
  // read writes nothing.
  return Write_tg_flags_Yarvane(o, static_cast<uint16_t>((flags | set) & ~clear));
}
}  // namespace

int32_t Set_diag_option_Yarvane(O* o, int32_t code, int32_t value) {
  if (!Is_cell(code) || Yarvane_ext(o) == nullptr || Yarvane_csc(o) == nullptr) return 0;
  if (code == 181) {
    Cell(o, 181) = value;
    int32_t v = 0;
    // Selecting an item loads its present value into cell 182. For an unknown item the cell keeps
    // what it held.
    if (Item_value(o, value, &v)) Cell(o, 182) = v;
  } else if (code == 182) {
    // The item comes from cell 181, so the selection has to be written before the value.
    Set_item(o, Cell(o, 181), value);
    // The cell keeps the number as given although the field may be normalised: 7 written to item 1
    // stores the flag as 1, and the getter then returns 1.
    Cell(o, 182) = value;
  } else {
    Cell(o, code) = value;
  }
  return 1;
}

int32_t Get_diag_option_Yarvane(O* o, int32_t code, int32_t* value) {
  if (!Is_cell(code) || value == nullptr || Yarvane_ext(o) == nullptr) return 0;
  // For items 1 to 14 the answer comes from the field, not from the cell, so changes made
  // elsewhere are seen. Any other selector falls through to the plain cell.
  if (code == 182 && Cell(o, 181) >= 1 && Cell(o, 181) <= kItems301) return Item_value(o, Cell(o, 181), value) ? 1 : 0;
  *value = Cell(o, code);
  return 1;
}

int32_t Set_diag_gate_flags_Yarvane(O* o, int32_t code, int32_t value) {
  if (code == 181) {
    Cell(o, 181) = value;
    // Selectors are negative here: -2 in cell 181 reaches flag 2. A positive number finds no flag
    // and is merely stored.
    if (const uint8_t* f = Gate_flag(o, -value)) Cell(o, 182) = *f;
  } else if (code == 182) {
    if (uint8_t* f = Gate_flag(o, -Cell(o, 181))) *f = value != 0 ? 1 : 0;
    Cell(o, 182) = value;
  } else {
    Cell(o, code) = value;
  }
  return 1;
}

int32_t Get_diag_gate_flags_Yarvane(O* o, int32_t code, int32_t* value) {
  if (code == 182) {
    // Reading refreshes the cell from the flag first, so a value such as 7 left there by the
    // setter turns into 1.
    if (const uint8_t* f = Gate_flag(o, -Cell(o, 181))) Cell(o, 182) = *f;
  } else if (code == 184) {
    if (const uint8_t* f = Gate_flag(o, Cell(o, 184))) Cell(o, 184) = *f;
  }
  *value = Cell(o, code);
  return 1;
}

int32_t Set_diag_tg_Yarvane(O* o, int32_t code, int32_t value) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  const Diag_block* d = Get_diag_block(o);
  // The gate flag handlers index the cells without a range check of their own; this test covers
  // them when they are called from here.
  if (!Is_cell(code) || x == nullptr || d == nullptr) return 0;
  switch (d->code) {
    case 350: return Set_diag_gate_flags_Yarvane(o, code, value);
    case 352:
      Cell(o, code) = value;
      if (code != 181) return 1;
      // Only three negative commands in cell 181 touch the host word: -1 sets 0x2 and clears 0x4,
      // -2 clears 0x2, -3 sets both. Other values stay in the cell and report success.
      if (value == -1) return Change_host_flags(o, 0x2, 0x4);
      if (value == -2) return Change_host_flags(o, 0, 0x2);
      if (value == -3) return Change_host_flags(o, 0x6, 0);
      return 1;
    case 353: {
      // Cell 181 picks the set value, and a later write to cell 182 or 183 carries it. Writing the
      // selector alone changes no field.
      const int32_t selector = code == 181 ? value : Cell(o, 181);
      Cell(o, code) = value;
      if (code == 182 && selector == 1) x->diag353_value = value;
      if (code == 182 && selector == 2) {
        // The record is changed before the host word, so it keeps the new flag even when the
        // register access fails and 0 is returned.
        x->diag353_flag2 = value != 0 ? 1 : 0;
        return Change_host_flags(o, value != 0 ? 0x1 : 0, value != 0 ? 0 : 0x1);
      }
      if (code == 182 && selector == 3) {
        x->diag353_flag = value != 0 ? 1 : 0;
        return Change_host_flags(o, value != 0 ? 0x8 : 0, value != 0 ? 0 : 0x8);
      }
      if (code == 183 && selector == 3) {
        // The field and the register get the same 16 bits: 40000 is stored as -25536 and sent as
        // 0x9C40.
        x->tg_set_word = static_cast<int16_t>(value);
        return Write_tg_word_Yarvane(o, kTgItemSet, static_cast<uint16_t>(value));
      }
      return 1;
    }
    default: return 1;
  }
}

int32_t Get_diag_tg_Yarvane(O* o, int32_t code, int32_t* value) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  const Diag_block* d = Get_diag_block(o);
  if (!Is_cell(code) || value == nullptr || x == nullptr || d == nullptr) return 0;
  if (d->code == 350) return Get_diag_gate_flags_Yarvane(o, code, value);
  *value = Cell(o, code);
  // Outside 353 the cell copied above is the answer. For 353 the selected field replaces it, so a
  // 5 written to flag 2 reads back as 1.
  if (d->code != 353) return 1;
  const int32_t selector = Cell(o, 181);
  if (code == 182) {
    if (selector == 1) *value = x->diag353_value;
    else if (selector == 2) *value = x->diag353_flag2;
    else if (selector == 3) *value = x->diag353_flag;
  } else if (code == 184 && selector == 3) {
    uint16_t shown = 0;
    // On a failed read the caller gets 0, and *value still holds the cell copied earlier.
    if (Read_tg_word_Yarvane(o, kTgItemShown, &shown) == 0) return 0;
    *value = shown;
  }
  return 1;
}
