#pragma once
// The KX133 family's register words (control registers 64, 66, 68 and 80),
// the pre-amplifier and analog-board writes over the head's bit-driven
// buses, the scan-memory block write, the speed option, the special readout
// switch, the NVRAM page map of slots 397 and 398 and the scan-memory
// listings.
#include <cstdint>

#include "kx133/kx133.h"

struct Physical_port;
struct Communication_object;

// ---- Control registers --------------------------------------------------------------------
// Bit 0 = not flag A, bit 1 flag B, 0x04 not-dual, 0x08 option 2 == 2, 0x10
// option 1 == 1, 0x20 split byte, 0x40 fast mode, 0x80 toggle.
uint32_t Control_word_KX133(int32_t flag_a, int32_t flag_b, int32_t fast_mode, int32_t toggle, int32_t not_dual,
                            int32_t split, int32_t option1, int32_t option2);
// With a read-back cell, register 64 is read into it first. Stores the word
// in the record (when given); 1.
int32_t Write_control_word_KX133(Head_mailbox_record* record, int32_t flag_a, int32_t flag_b, int32_t fast_mode,
                                 int32_t toggle, int32_t not_dual, int32_t split, int32_t option1,
                                 int32_t option2, int32_t* read_back, Physical_port* port);
// Clock byte OR ((count x 16 - 16) AND 0xFF); 1.
uint32_t Clock_count_word_KX133(int32_t clock_byte, int32_t count);
int32_t Write_register_66_KX133(int32_t clock_byte, int32_t count, Physical_port* port);
int32_t Write_register_68_KX133(int32_t clock_byte, int32_t count, Physical_port* port);
// Gain (0 to 7) in bits 0-2, 0x08, 0x10 dual, 0x20, 0x40 speed option 9, 0x80
// converter kind 3, 0x100.
uint32_t Control_register_80_word_KX133(int32_t gain, int32_t dual, int32_t flag_20, int32_t speed_option_9,
                                        int32_t converter_kind, int32_t flag_100, int32_t flag_08);
// Writes register 80; with a record whose mailbox is available also sends the
// gain as mailbox command 1. Stores the word in the record; 1.
int32_t Write_control_register_80_KX133(Head_mailbox_record* record, int32_t gain, int32_t dual, int32_t flag_20,
                                        int32_t speed_option_9, int32_t converter_kind, int32_t flag_100,
                                        int32_t flag_08, Physical_port* port);
// Sends the block to register 72; true when it is at most 32768 bytes (a
// longer block is sent all the same).
bool Write_scan_memory_block_KX133(const uint8_t* bytes, int32_t length, Physical_port* port);

// ---- Pre-amplifier and analog board ----------------------------------------------------------
constexpr int32_t kPreampDevice = 74;       // 3-wire device and I2C select code
constexpr int32_t kPreampBusArgument = 12;
constexpr int32_t kAnalogBoardDevice40 = 40;
constexpr int32_t kAnalogBoardDevice42 = 42;
constexpr int32_t kPreampI2cDevice88 = 88;

// The twelve settings of the pre-amplifier word, in the order
// Program_preamp_KX133 passes them.
struct Preamp_settings {
  int32_t first;        // bit 0 when 2
  int32_t speed;        // bit 1 when 2
  int32_t flags[4];     // bits 2-5 when 1
  int32_t gain_path;    // bit 6 when 2, bit 7 when 3
  int32_t output;       // bit 8 when 2, bit 9 when 3
  int32_t channel;      // bit 10 when 2
  int32_t next;         // bit 11 when 2
  int32_t unused;       // no bit
  int32_t last;         // bit 13 when 2
};
uint32_t Preamp_word_KX133(const Preamp_settings& s);
// 16-bit word to device 74, then the pre-amplifier change log with the
// output setting as amplifier mode and the channel as horizontal direction;
// the write's result.
int32_t Write_preamp_word_KX133(const Preamp_settings& s, Physical_port* port);
// Kind 4 through the 12-bit path, any other kind through the 16-bit path.
int32_t Write_preamp_register_KX133(int32_t kind, uint32_t value, Physical_port* port);
int32_t Write_preamp_i2c_88_KX133(int32_t value, int32_t reg, Physical_port* port);
// Bit 0 for mode 2 or 0, bit 1 for the flag with mode 1; with pulse the byte
// is written with bit 2 and then without it.
uint8_t Analog_board_40_byte_KX133(int32_t mode, int32_t flag);
int32_t Write_analog_board_40_KX133(int32_t mode, int32_t flag, int32_t pulse, Physical_port* port);
// The byte read, or -1 when the device does not answer.
int32_t Read_analog_board_40_KX133(Physical_port* port);
int32_t Write_analog_board_42_KX133(int32_t value, Physical_port* port);
int32_t Read_analog_board_42_KX133(Physical_port* port);

// ---- NVRAM pages (slots 397, 398) --------------------------------------------------------------
// Where a page lies: device base, select code, start offset and the most bytes.
struct Nvram_page_entry {
  int32_t device_base;
  int32_t select;
  int32_t offset;
  int32_t maximum;
  bool in_table;
};
Nvram_page_entry Nvram_page_map_KX133(int32_t page);
constexpr int32_t kNvramPageSerial = 3001;      // the serial scan-code link's EEPROM
constexpr int32_t kNvramPagePort = 501;         // the port's own NVRAM information
constexpr uint32_t kSerialEepromAddress = 0xA000;
// The Nelto's DAC table (table 102): 768 bytes at the start of its own
// EEPROM on the board's bus (select 74, device base 0xB0), apart from every
// other page. Only the Nelto routes it.
constexpr int32_t kNvramTableNeltoDac = 102;
constexpr int32_t kNeltoDacTableBytes = 768;
constexpr int32_t kNeltoDacDevice = 0xB0;
// Bounded to the page: an address at or beyond the page's maximum is refused
// (0), a length beyond it is cut to the maximum minus the address.
int32_t Write_nvram_page_KX133(int32_t page, int32_t address, const uint8_t* bytes, int32_t length,
                               int32_t bus_argument, Physical_port* port);
int32_t Read_nvram_page_KX133(int32_t page, int32_t address, uint8_t* bytes, int32_t length, int32_t bus_argument,
                              Physical_port* port, Communication_object* comm);
int32_t Write_nvram_KX133(Controller_object* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length);
int32_t Read_nvram_KX133(Controller_object* o, int32_t page, int32_t address, uint8_t* bytes, int32_t length);
// The 5 MHz controller's routes (also the empty controller's slots 397 and
// 398): kind 2 to the I2C pages, 501 to the port's NVRAM information, 1,
// 1001, 1003, 1006, 1007, 1008 and 3001 to the head EEPROM over the serial
// scan-code link (the private block's communication object). Each kind is
// bounded like the pages: an address at or beyond its limit is refused, a
// longer length cut at it. Other kinds answer 0.
int32_t Write_nvram_KX133_5MHz(Controller_object* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length);
int32_t Read_nvram_KX133_5MHz(Controller_object* o, int32_t kind, int32_t address, uint8_t* bytes, int32_t length);
// Where a 5 MHz kind lies on the serial link: the bridge address of its
// first byte and its size; false for a kind not routed there.
bool Serial_nvram_kind_5MHz(int32_t kind, uint32_t* base, int32_t* limit);

// ---- Speed option (slots 198, 200, 201) ----------------------------------------------------------
int32_t Probe_speed_option_KX133(Controller_object* o, int32_t flag);
int32_t Set_speed_option_KX133(Controller_object* o, int32_t value);
int32_t Get_speed_option_KX133(Controller_object* o);

// ---- Special readout settings ----------------------------------------------------------------------
// 1 when the parameter follows the special settings, else 2.
int32_t Is_parameter_user_owned_KX133(Controller_object* o, int32_t code);
// Run when the analog-board mode changes to or from 1 (the new mode is in
// head.analog_board_mode already).
int32_t Switch_spectroscopy_settings_KX133(Controller_object* o, int32_t entering);

// ---- Scan-memory listings ------------------------------------------------------------------------
constexpr int32_t kKX133ScanMemoryBytes = 0x8000;
constexpr int32_t kKX133ScanCodeBlockBytes = 512;
// 0 after writing; 1 when the listing file cannot be opened.
int32_t Dump_scan_memory_KX133(Controller_object* o);
int32_t Dump_scan_code_block_KX133(Controller_object* o, int32_t address);
// The whole NVRAM of a Nelto head (its EEPROM pages 1, 2, 1001, 1007, 1006,
// 1008, 3002 and the DAC table 102, in this order, read through slot 398)
// into "@@NELTO_NVRAM.bin" (the bytes one location after the other) and
// "@@NELTO_NVRAM.txt" (each location's header and hex lines) beside the host
// program. 0, 1 no memory, 102 a location could not be read (no file is
// written then), 21 a file could not be created.
int32_t Dump_nvram_contents_NELTO(Controller_object* o);
constexpr const char* kNeltoDumpBinary = "@@NELTO_NVRAM.bin";
constexpr const char* kNeltoDumpText = "@@NELTO_NVRAM.txt";
