#pragma once
// Programming and acquisition of the KX133 family: the readout and clean
// scan programs written with the scan writer and downloaded into the
// controller's scan memory, the control registers, the intrapixel program,
// the pre-amplifier, the preset readout set, start and stop.
#include <cstdint>
#include <vector>

#include "kx133/kx133.h"

// Scan-memory layout.
constexpr int32_t kKX133ReadoutProgramAddress = 0;
constexpr int32_t kKX133CleanProgramAddress = 0x7E00;
constexpr int32_t kKX133CleanProgramBytes = 512;
constexpr int32_t kKX133ReadoutBufferBytes = 0x8000;
constexpr int32_t kKX133PresetCount = 31;
constexpr uint8_t kKX133FillOp = 112;  // 0x70
constexpr int32_t kKX133ReadbackOption = 777;
constexpr double kKX133DefaultOverhead = 0.002;

int32_t Program_controller_KX133(Controller_object* o);                                   // slot 390
int32_t Setup_readout_program_KX133(Controller_object* o, int32_t load_address, int32_t keep_time);
int32_t Load_intrapixel_program_KX133(Controller_object* o);
int32_t Program_preamp_KX133(Controller_object* o);
int32_t Apply_readout_preset_KX133(Controller_object* o);
int32_t Build_preset_scan_programs_KX133(Controller_object* o);
int32_t Set_readout_preset_KX133(Controller_object* o, int32_t index);                    // slot 384
int32_t Get_readout_preset_KX133(Controller_object* o);                                   // slot 385
// Slot 319: options may be null; *options == 777 reads the bytes back.
// 1, or 0 when the address or the length lies outside the scan memory or the
// transfer fails (reported through the object's status word 32).
int32_t Download_scan_program_KX133(Controller_object* o, uint8_t* bytes, int32_t length, const int32_t* options,
                                    int32_t address);
int32_t Start_controller_KX133(Controller_object* o);                                     // slots 310, 312
int32_t Stop_controller_KX133(Controller_object* o);                                      // slot 311

// ---- Kinetics (readout-program mode 4) ------------------------------------------------------
// The loop decompositions of the sensor's rows for its sensor mode: chip
// items 7 (active rows) and 4 (pre-dummy rows) cut into blocks of at least
// 10 rows around item 9 (frame-transfer dummy rows). Empty without a chip.
struct Loop_factor_record;
std::vector<Loop_factor_record> Kinetics_loop_factors_KX133(Controller_object* o);
constexpr int32_t kKX133KineticsMinimumBlock = 10;

// ---- The readout parameter block ------------------------------------------------------------
// Fills the words of the scan writer from the object: the chip geometry and
// the fixed bytes of the family (see readout_block.cpp for the mapping).
void Fill_readout_block_KX133(Controller_object* o);
// The writer walks lines along its x axis; the object's regions have lines
// along y: the transposed copy of the regions (Transposed_regions,
// scan/region_axes.h) is handed to the writer for one generation.

// ---- The 2 MHz variant's own writes (controller type 24) -------------------------------------
// Register 80 of the 2 MHz head: the word of Write_control_register_80_KX133
// with the fast-converter bit 0x80 chosen by the speed code (the head's fast
// speed) and no speed option 9.
int32_t Write_control_register_KX133_2MHz(Controller_object* o, int32_t speed_code);
// The cell of the ADC offset table for the current readout port, speed and
// gain and the channel (0 or 1): ((port x speeds + speed) x gains + gain) x 2
// + channel, as the head's offsets are spread over the table. 0 when the
// cell lies outside the table.
int32_t Offset_table_entry_KX133_2MHz(Controller_object* o, int32_t channel);
// The 2 MHz head's offset shift register: a 24-bit word on the
// pre-amplifier's 3-wire bus (device 74, bus argument 12) with 0x3 in bits
// 20-23, the channel in bit 16 and the offset (16-bit two's complement) in
// bits 0-15. The write's result.
uint32_t Shift_register_word_value_KX133_2MHz(int32_t channel, int32_t offset);
int32_t Shift_register_word_KX133_2MHz(Controller_object* o, int32_t channel, int32_t offset);
