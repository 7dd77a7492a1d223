#pragma once
// The simulated KX133 controller's readout: the shared scan engine
// (sim/scan_engine.h) run over the controller's scan memory from the address
// last strobed into register 34, single or dual as the head is set and timed
// with the head's operation times. The KX133 names below are the engine's.
#include <cstdint>
#include <vector>

#include "sim/kx133_controller.h"
#include "sim/pci_card.h"
#include "sim/scan_engine.h"

namespace sim {

using Kx133ScanFrame = ScanFrame;
using Kx133ScanSensor = ScanSensor;
using Kx133ScanMode = ScanMode;

inline uint16_t Kx133_pixel_value(uint32_t line, uint32_t pixel) { return Scan_pixel_value(line, pixel); }

inline Kx133ScanFrame Execute_kx133_scan(const std::vector<uint8_t>& memory, uint32_t start,
                                         uint64_t max_operations = kScanMaxOperations,
                                         const Kx133ScanMode& mode = {}) {
  return Execute_scan_program(memory, start, max_operations, mode);
}
// The dual-readout setting of the head: the last control word has the
// family's toggle bit (0x80) and its not-dual bit (0x04) clear.
bool Kx133_dual_readout(const Kx133Controller& controller);
// The controller's readout from the address last strobed into register 34,
// read as the head is set (single or dual; a dual readout needs the
// sensor's geometry) and timed with the controller's operation times.
Kx133ScanFrame Execute_kx133_scan(const Kx133Controller& controller, const Kx133ScanSensor& sensor = {});
// Runs the controller's readout and delivers the frame through card `card`'s
// DMA (Deliver_scan_frame). The groups completed, or -1 when the program
// failed.
int Deliver_kx133_frame(SimPciSystem& system, int card, const Kx133Controller& controller,
                        Kx133ScanFrame* frame = nullptr, const Kx133ScanSensor& sensor = {});

}  // namespace sim
