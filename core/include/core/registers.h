#pragma once
// Register and mailbox access of the older register-level controllers: single
// register writes and reads on the controller's Physical_port, block
// transfers through register 32, the composed control and mode words, the
// exposure timer, the offset register, the head mailbox, the head EEPROM
// through the serial scan-code link, and the reading of the head's "ZZ"
// NVRAM pages with their attribute lookups. Everything runs on the caller's
// thread; the only state is the caller's Head_mailbox_record and
// register-48 state cell.
#include <cstddef>
#include <cstdint>

struct Physical_port;
struct Communication_object;
struct Controller_object;

// ---- Register numbers of the controller -------------------------------------------
enum Controller_register : uint32_t {
  kRegControl = 0,
  kRegAuxPort = 2,
  kRegScanData = 32,
  kRegScanAddress = 34,   // in 256-byte units
  kRegAddressStrobe = 36,
  kRegSerialLines = 48,
  kRegExposureMantissa = 50,
  kRegExposureExponent = 52,
  kRegShutterComp = 54,
  kRegCleanCount = 56,
  kRegReadoutMode = 58,
  kRegVerticalShift = 60,
  kRegControlStatus = 64,
  kRegStatus = 66,
  kRegAnalogOffset = 70,
  kRegScanBlock = 72,
  kRegSpeedGain = 80,
  kRegOffset = 82,
  kRegStrobe = 86,
  kRegMailboxData = 224,
  kRegMailboxCommand = 226,
  kRegOptionFlags = 254,
};

// Largest block through register 32, in bytes.
constexpr uint32_t kScanBlockLimit = 32768;
// Reads of register 226 before a mailbox wait gives up.
constexpr int kMailboxWaitReads = 200;
// Attempts of one EEPROM chunk, and the pause between them.
constexpr int kEepromChunkAttempts = 11;
constexpr uint32_t kEepromRetryPauseMs = 10;
constexpr int32_t kEepromPageBytes = 16;

// ---- The head mailbox record ---------------------------------------------------------
// Kept in the family's private block, zeroed at creation.
struct Head_mailbox_record {
  int32_t probed;       // the mailbox has been probed once
  int32_t available;    // the head answered the probe
  int32_t on;           // the mailbox is switched on
  int32_t saved_word64; // restored when the mailbox is switched on
  int32_t saved_word80;
  // Items read with command 28.
  int32_t item9;
  int32_t item10;
  int32_t item2;
  int32_t item5;
  int32_t item8;
  int32_t item7;
  int32_t item6;
  int32_t item1;           // stored as 6 minus the value
  int32_t item3;           // stored as 150 minus twice the value
  int32_t item9_shifted;   // item 9 shifted left by item 10
};
static_assert(sizeof(Head_mailbox_record) == 15 * 4, "Head_mailbox_record is 15 words");

// Mailbox commands.
enum Mailbox_command : int32_t {
  kMbxOffsetCode = 2,
  kMbxAnalogOffset = 3,
  kMbxExposureMantissa = 9,
  kMbxExposureExponent = 10,
  kMbxProbe = 27,
  kMbxReadItem = 28,
  kMbxOn = 29,
  kMbxOff = 30,
  kMbxDisplayDigit1 = 35,
  kMbxDisplayDigit2 = 36,
  kMbxDisplayDigit3 = 37,
  kMbxDisplayFormat1 = 38,
  kMbxDisplayFormat2 = 39,
};

// ---- Single registers (each returns the port call's result, or 1) ---------------------
uint32_t Write_register(Physical_port* port, uint32_t reg, uint32_t value);
uint32_t Read_register(Physical_port* port, uint32_t reg);
uint32_t Write_register_2(Physical_port* port, uint32_t value);
uint32_t Write_register_32(Physical_port* port, uint32_t value);
uint32_t Write_register_56(Physical_port* port, uint32_t value);
uint32_t Write_register_60(Physical_port* port, uint32_t value);
uint32_t Write_register_72(Physical_port* port, uint32_t value);
uint32_t Read_register_2(Physical_port* port);
uint32_t Read_register_52(Physical_port* port);
uint32_t Read_register_66(Physical_port* port);
uint32_t Read_register_70(Physical_port* port);
// Reads register 64; with bit 0x80 clear (the head lost its program) a given
// flag cell is cleared. Returns the value read.
uint32_t Read_register_64(int32_t* flag_cell, Physical_port* port);
uint32_t Write_register_86(Physical_port* port);
// Register 80, then register 64.
uint32_t Restore_head_control_words(Physical_port* port, uint32_t word80, uint32_t word64);

// ---- Composed words --------------------------------------------------------------------
// Bit 0 flag, bit 1 busy, bit 2 flag2, bit 7 flag3 (each set when not 0),
// bits 4-6 the count (7 when larger, 0 when negative).
uint32_t Write_register_0(Physical_port* port, int32_t flag, int32_t busy, int32_t flag2, int32_t flag3,
                          int32_t count);
// The address in 256-byte units to register 34, then with strobe 1 to
// register 36. True when the address is at most 32768.
bool Write_register_34(Physical_port* port, uint32_t address, int32_t strobe);
// numerator / denominator truncated (with flag 1, bit 0x80 set) to
// register 54. A zero denominator or a quotient that is no number writes
// nothing and answers 0; quotients beyond the 32-bit range are clamped.
uint32_t Write_register_54(Physical_port* port, double numerator, double denominator, int32_t flag);
uint32_t Write_register_58(Physical_port* port, int32_t timing, int32_t readout_type, int32_t mode, int32_t f1,
                           int32_t f3, int32_t f4, int32_t f8, int32_t f16, int32_t sensor_mode);
// The register-58 value the arguments give (the low byte's readout-type bits
// come from Readout_type_bits_58).
uint32_t Register_58_word(int32_t timing, int32_t readout_type, int32_t mode, int32_t f1, int32_t f3, int32_t f4,
                          int32_t f8, int32_t f16, int32_t sensor_mode);
uint32_t Readout_type_bits_58(int32_t readout_type, int32_t sensor_mode);
uint32_t Write_register_254(Physical_port* port, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                            int32_t controller_type, int32_t f, int32_t g, int32_t h);
// The 16-bit two's-complement negative of the value to register 82.
uint32_t Write_register_82(Physical_port* port, int32_t value);
// Bit 0 when a is 0, bit 1 when b is 0; data (when not 0) itself when any of
// its bits 4-7 is set, else 4.
uint32_t Write_register_48(Physical_port* port, int32_t a, int32_t b, uint32_t data);

// ---- Register-48 lines ----------------------------------------------------------------------
uint32_t Set_register_48_lines(Physical_port* port, uint32_t data, int32_t b);
// Walks the lines to the new state (1, 2 or 3) and stores it in the cell;
// nothing when the cell already holds it. 1.
int32_t Set_register_48_state(Physical_port* port, int32_t* state_cell, int32_t state, uint32_t data);
// n single reads of register 32 (low bytes) between the framing line steps.
int32_t Read_register_32_framed(Physical_port* port, uint8_t* buffer, uint32_t n);

// ---- Blocks ------------------------------------------------------------------------------------
// 0 before any I/O for more than 32768 bytes; else 1.
int32_t Write_register_32_multiple(Physical_port* port, const uint8_t* bytes, uint32_t length);
int32_t Read_register_32_multiple(Physical_port* port, uint8_t* buffer, uint32_t count);

// ---- Offsets ---------------------------------------------------------------------------------------
// The register-82 value of an offset code 0..255 (codes above 255 are taken
// as 255, below 0 as 0).
int32_t Register_82_value(int32_t code);
// Writes the code's value to register 82; with an available mailbox also
// sends the code as command 2. 1.
int32_t Set_register_82_code(Head_mailbox_record* record, int32_t code, Physical_port* port);
// The analog offset to register 70; with an available mailbox also command 3
// with the value mirrored around 50. 1.
int32_t Write_register_70(Head_mailbox_record* record, int32_t value, Physical_port* port);
int32_t Mirror_around_50(int32_t value);

// ---- Exposure timer ------------------------------------------------------------------------
// The count to program for a time and resolution code; *scale gets the scale
// (1.0 unless the code says otherwise).
double Convert_exposure_time(double time, int32_t code, double* scale);
// Splits a count into mantissa and exponent within the limits; false when the
// count is beyond mantissa_limit * 2^exponent_limit.
bool Encode_mantissa_exponent(double count, uint32_t mantissa_limit, uint32_t exponent_limit, uint32_t* mantissa,
                              uint32_t* exponent);
// Programs registers 52, 50, 52 (and the head's mailbox and display). A
// count that cannot be encoded writes nothing and answers 0; else 1.
int32_t Write_exposure_timer(Head_mailbox_record* record, double time, int32_t code, Physical_port* port);
// Three digits (commands 35-37) and a format (38, 39) for the head's display.
// Counts outside 0..999999 send nothing. 1 when something was sent.
int32_t Send_exposure_display(Physical_port* port, double count);

// ---- Head mailbox ------------------------------------------------------------------------------
int32_t Send_mailbox(uint32_t data, uint32_t command, Physical_port* port);
uint32_t Read_mailbox_reply(Physical_port* port, uint32_t command);
int32_t Probe_head_mailbox(Head_mailbox_record* record, Physical_port* port);
int32_t Head_mailbox_on(Head_mailbox_record* record, Physical_port* port);
int32_t Head_mailbox_off(Head_mailbox_record* record, Physical_port* port);
int32_t Resume_head_mailbox(Head_mailbox_record* record, Physical_port* port);
int32_t Suspend_head_mailbox(Head_mailbox_record* record, Physical_port* port);
int32_t Read_head_mailbox_items(Head_mailbox_record* record, Physical_port* port);

// ---- Head EEPROM through the serial scan-code link --------------------------------------------
// One EEPROM exchange (sub-command 7); 0 without a communication object.
int32_t Serial_eeprom_access(Communication_object* comm, Physical_port* port, int32_t kind, uint32_t address,
                             uint8_t* data, int32_t length);
// Writes in chunks within 16-byte pages (sub-command 8), each retried after
// 10 ms while it fails, at most 11 attempts. 1 when every chunk is written.
int32_t Serial_eeprom_write_block(Communication_object* comm, Physical_port* port, int32_t kind, uint32_t address,
                                  const uint8_t* data, int32_t length);

// ---- Texts --------------------------------------------------------------------------------------
constexpr int32_t kDisplayTextBytes = 100;
// The display text of parameter 129 (sensor type) or 95 for a value, in a
// 100-byte buffer.
int16_t Get_sensor_type_text(int32_t value, char* buffer);
int16_t Get_param95_text(int32_t value, char* buffer);

// ---- Head NVRAM pages and their attributes -------------------------------------------------
// A "ZZ" page: at most 2048 bytes, an 8-byte head with "ZZ" and the length
// (bytes 6 and 7, high byte first).
constexpr int32_t kNvramPageBytes = 2048;
constexpr int32_t kNvramPageHeadBytes = 8;
// Error codes of Read_head_nvram_page.
constexpr int32_t kNvramReadFailed = 32;
constexpr int32_t kNvramNotAPage = 64;     // no "ZZ", or a length outside 8..2048
constexpr int32_t kNvramCheckFailed = 128;

// Reads page `page` of the head through the object's Read_nvram slot
// (slot 398: object, page, address, bytes, length) into buffer (2048 bytes)
// and lets the NVRAM library check it. Non-zero on success; on failure 0 and
// the code in *error. A length field outside 8..2048 is refused (64) before
// the page is read; the buffer past the page is cleared.
int32_t Read_head_nvram_page(Controller_object* o, int32_t page, uint8_t* buffer, int32_t* error);

// Attribute lookups over a page already read (the NVRAM library's ordinals
// 4, 7, 8 and 9, bound by ordinal when first used). Non-zero when the item
// was found; 0 when it is missing or the library is not there. The error
// cell (may be null) gets the library's code.
int16_t Nvram_get_adc_entry(int16_t* value, int32_t index, const uint8_t* page, int16_t* error);
int16_t Nvram_get_double(int32_t id, double* value, int32_t index, const uint8_t* page, int16_t* error);
int16_t Nvram_get_number(int32_t id, int32_t* value, int32_t index, const uint8_t* page, int16_t* error);
// The text lands terminated in the caller's buffer of text_size bytes.
int16_t Nvram_get_text(int32_t id, char* text, int32_t text_size, int32_t index, const uint8_t* page,
                       int16_t* error);
// Newer id first, the older one only when the newer is missing.
int16_t Nvram_get_number_either(int32_t newer, int32_t older, int32_t* value, const uint8_t* page, int16_t* error);
int16_t Nvram_get_text_either(int32_t newer, int32_t older, char* text, int32_t text_size, const uint8_t* page,
                              int16_t* error);
// The library's whole-page check (ordinal 32).
int16_t Nvram_check_page(const uint8_t* page, int32_t length);
// Version selector 22: the NVRAM library's version text ("N.A." and 0 when
// the library is not there). Same shape as the other version sources.
int32_t Nvram_version_text(int32_t selector, char* buffer);
