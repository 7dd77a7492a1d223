#pragma once
// The two ways to a newer camera head's serial flash (eight 64 KB pages,
// byte addresses 0x00000..0x7FFFF), written against a small register
// interface so that they run alike over a camera's port and straight
// against a simulated flash.
//
// Command method (register 110): the host shifts the flash's own command,
// address and data bytes one at a time (bit 15 set, the byte in bits 0-7;
// 0 releases the chip) and reads register 110 for bit 15 ("complete") and
// the byte shifted in. Block method (registers 2064..2070): the head's
// firmware moves up to 256 bytes of 16-bit words per command.
//
// Results are 1/0 (byte counts for the burst and page routines) with an
// error code through an optional cell (0 = none).
#include <cstdint>

constexpr int32_t kNvramErrNoPort = 11;       // no port object
constexpr int32_t kNvramErrPage = 105;        // page 8 or more, or a transfer that leaves its 64 KB page
constexpr int32_t kNvramErrReady = 110;       // register 110 never showed bit 15, or the flash stayed busy
constexpr int32_t kNvramErrEraseBusy = 111;   // block erase busy (0x4000) did not clear
constexpr int32_t kNvramErrWriteBusy = 112;   // block write busy (0x8000) did not clear
constexpr int32_t kNvramErrNoData = 113;      // a read byte or the block read-ready bit never came
constexpr int32_t kNvramErrBusy = 114;        // block status busy (0xF000) before a read

constexpr uint32_t kNvramCommandRegister = 110;
constexpr uint32_t kNvramBlockStatus = 2064;
constexpr uint32_t kNvramBlockPage = 2066;
constexpr uint32_t kNvramBlockAddress = 2068;
constexpr uint32_t kNvramBlockData = 2070;

constexpr uint32_t kNvramBytes = 0x80000;
constexpr uint32_t kNvramFlashPageBytes = 0x10000;
constexpr uint32_t kNvramProgramPageBytes = 256;

// Reads of register 110 for bit 15 after a byte was shifted out.
constexpr int32_t kNvramReadyReads = 2988;
// Reads of register 110 for a byte being read.
constexpr int32_t kNvramByteReads = 101;
// Status polls of a program or erase before the wait gives up (error 110);
// with a few milliseconds per poll over the link, far above a sector erase.
constexpr int32_t kNvramStatusPolls = 20000;

// The register interface: write answers 1/0, read the 16-bit value or -1
// when the read failed. stamps, when not null, takes the access start and
// end time stamps (3 words each: seconds, milliseconds, 0).
struct Nvram_bus {
  void* context;
  int32_t (*write)(void* context, uint32_t reg, uint32_t value);
  int32_t (*read)(void* context, uint32_t reg);
  int32_t* stamps;
};

// Stamps the tick count into the start (0) or end (1) stamp of a 6-word
// stamp area (nothing for null).
void Nvram_stamp(int32_t* stamps, int which);
// Milliseconds between the start and end stamps of a 6-word stamp area.
int32_t Nvram_elapsed_ms(const int32_t* stamps);

// ---- Command method ----------------------------------------------------------------
// Mode 1: read 110 until bit 15 (at most kNvramReadyReads reads). Mode 2:
// poll the flash's status until its busy bit clears (bounded). 1, or 0 with
// error 110 (also when a read fails).
int32_t Wait_nvram_ready(const Nvram_bus& bus, int32_t mode, int32_t* error);
// Shifts the 24-bit address, high byte first, waiting after each byte
// (after the last with the mode given). 1, or 0 with error 110.
int32_t Send_nvram_address(const Nvram_bus& bus, uint32_t address, int32_t mode, int32_t* error);
// Programs bytes from address up to the end of its 256-byte flash page and
// no more than count; the number of bytes programmed (0 with error 110 when
// a wait ran out).
int32_t Program_nvram_page(const Nvram_bus& bus, uint32_t address, const uint8_t* data, int32_t count,
                           int32_t* error);
// Reads count bytes from address. A ready wait that runs out while the
// command and address go out leaves error 110 but the bytes are still read;
// a byte that never comes, or a failed register read, ends it with 0.
int32_t Nvram_command_read(const Nvram_bus& bus, uint32_t address, uint8_t* buffer, int32_t count,
                           int32_t* error);
// Erases the 64 KB page that holds address, then programs count bytes. A
// transfer that would leave that page is refused before anything is erased
// (error 105); a wait that runs out during the erase or programming fails
// it (error 110). After a good transfer the write-disable wait's error is
// still reported (result 1, error 110).
int32_t Nvram_command_write(const Nvram_bus& bus, uint32_t address, const uint8_t* data, int32_t count,
                            int32_t* error);
// page: -1 the whole memory (returns while the bulk erase still runs), 0..7
// a page index, or a page address 0x00000..0x70000. Any other value does
// nothing (result 0, error 105). 1, or 0 with error 110.
int32_t Nvram_command_erase(const Nvram_bus& bus, int32_t page, int32_t* error);

// ---- Block method ------------------------------------------------------------------
// The status poll count shared by every head of the process (10000 at
// first); a count above 0 replaces it. Answers the count in force.
int32_t Set_nvram_poll_count(int32_t count);
int32_t Nvram_block_erase(const Nvram_bus& bus, int32_t page, int32_t flag, int32_t* error);
// At most 256 bytes from a word address of the selected page: the bytes
// moved, 0 with error 112 / 113.
int32_t Write_nvram_burst(const Nvram_bus& bus, uint32_t word_address, const uint8_t* data, int32_t count,
                          int32_t* error);
int32_t Read_nvram_burst(const Nvram_bus& bus, uint32_t word_address, uint8_t* buffer, int32_t count,
                         int32_t* error);
// Whole transfers at an even byte address inside one page (else error 105).
// The write erases the page first (0x6000); the read checks the block
// status for busy first unless skip_busy_check.
int32_t Nvram_block_write(const Nvram_bus& bus, uint32_t address, const uint8_t* data, int32_t count,
                          int32_t* error);
int32_t Nvram_block_read(const Nvram_bus& bus, uint32_t address, uint8_t* buffer, int32_t count,
                         bool skip_busy_check, int32_t* error);
