#pragma once
// The scan engine of the simulated older controllers (KX133, FV131, ...): it
// runs a byte-coded scan program held in a controller's scan memory as the
// controller would and makes the frame pixel by pixel. Each converted pixel
// carries where it came from: the line count (line shifts since the program
// start) in the high byte and the pixel count (pixel shifts since the last
// line shift) in the low byte, both taken modulo 256.
//
// Operations (byte & 0xF1; bits 2-1 mark loops, bit 3 is the VRAM flag):
//   PxNormal 0x00        shift a pixel and convert it
//   PxSkip 0x10          shift a pixel, no conversion
//   PxBegGroup 0xE0, PxGroup 0x20   shift a pixel into the summing node
//   PxEndGroup 0x30      shift a pixel and convert the group
//   PxEOL 0x50, PxVSEOL 0xD0        shift a line
//   PxEOFrame 0x70       the frame ends
//   every other operation takes time only.
//
// Dual readout (ScanMode::dual): the serial register is read from both ends
// at once. Every pixel clock moves both halves one pixel toward their own
// amplifier; the low half (pixels 1 .. ceil(L/2) of a line of L clocks)
// comes out from pixel 1 on, the high half from pixel L down. A conversion
// converts both amplifiers. PxDummy with the VRAM flag (0x48) clocks the low
// half alone: the fill of the longer half when L is odd. PxVFTgl (0x90)
// toggles the line halves: while they are on, a line shift moves one line
// out of each half of the parallel register, the low half from line 1 up
// into the low serial register, the high half from its last line down into
// a second one that is clocked and converted with it; a line shift with the
// VRAM flag (0x58) moves the low half alone. Each value carries the line and
// pixel last shifted into its amplifier; the frame memory (VRAM) puts the
// values in sensor order, line by line.
// A loop-start byte (byte & 6 == 4) runs once and opens a body that runs up
// to and including its loop-end byte (byte & 6 == 6), followed by the count
// (executions - 1, low byte first).
#include <cstdint>
#include <string>
#include <vector>

#include "sim/pci_card.h"

namespace sim {

struct ScanFrame {
  bool ok = false;
  std::string error;                     // why the program did not finish
  std::vector<uint16_t> pixels;          // in readout order
  std::vector<uint32_t> line_lengths;    // conversions of each line that had any
  uint32_t line_shifts = 0, pixel_shifts = 0;
  uint64_t operations = 0;
  double time_us = 0;             // with an operation-time table: the run's time
  double first_vseol_us = -1;     // and the time up to its first PxVSEOL
};

inline uint16_t Scan_pixel_value(uint32_t line, uint32_t pixel) {
  return static_cast<uint16_t>(((line & 0xFFu) << 8) | (pixel & 0xFFu));
}

// What the engine must know of the sensor to run a dual readout: all lines
// of the parallel register and the clocks of one line (pre- and post-
// dummies included).
struct ScanSensor {
  uint32_t lines = 0;
  uint32_t line_length = 0;
};

// How the head reads: single output, or dual readout.
struct ScanMode {
  bool dual = false;
  ScanSensor sensor;
  // Operation times (see below), or none.
  const double* op_times_us = nullptr;
};

constexpr uint64_t kScanMaxOperations = 200000000ull;

// Runs the program at `start` until its first PxEOFrame. Fails on a loop end
// without its start, on a program that runs off the memory, and after
// `max_operations` operations. With the mode's `op_times_us` (32 entries,
// indexed by (byte >> 4) | ((byte & 1) << 4); entry 16 for the first PxGroup
// of a run) each executed byte adds its time, loop bytes every time they run
// (at least the loop control's own time).
ScanFrame Execute_scan_program(const std::vector<uint8_t>& memory, uint32_t start,
                               uint64_t max_operations = kScanMaxOperations, const ScanMode& mode = {});

// Runs the program and delivers its frame (16-bit pixels, low byte first)
// through card `card`'s DMA into the data collection's ring; a frame of an
// odd pixel count starts with one 16-bit pad word (the DMA moves 32-bit
// words). The groups completed, or -1 when the program failed.
int Deliver_scan_frame(SimPciSystem& system, int card, const std::vector<uint8_t>& memory, uint32_t start,
                       const ScanMode& mode = {}, ScanFrame* frame = nullptr);

}  // namespace sim
