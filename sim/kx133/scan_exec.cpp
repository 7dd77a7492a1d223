// The simulated KX133 controller's readout on the shared scan engine: see
// scan_exec.h.
#include "scan_exec.h"

namespace sim {

// Both bits are tested at once: 0x80 and 0xC0 are dual, 0x84 and 0x00 are not.
bool Kx133_dual_readout(const Kx133Controller& controller) { return (controller.last_word64() & 0x84u) == 0x80u; }

static Kx133ScanMode Kx133_mode(const Kx133Controller& controller, const Kx133ScanSensor& sensor) {
  Kx133ScanMode mode;
  mode.dual = Kx133_dual_readout(controller);
  mode.sensor = sensor;
  mode.op_times_us = controller.op_times_us;
  return mode;
}

Kx133ScanFrame Execute_kx133_scan(const Kx133Controller& controller, const Kx133ScanSensor& sensor) {
  // The start is taken from the register 34 value, because scan_address moves on with each byte
  // loaded. A value of 2 starts at byte 512.
  return Execute_scan_program(controller.scan_memory, controller.scan_address_register * 256u, kScanMaxOperations,
                              Kx133_mode(controller, sensor));
}

int Deliver_kx133_frame(SimPciSystem& system, int card, const Kx133Controller& controller, Kx133ScanFrame* frame,
                        const Kx133ScanSensor& sensor) {
  // Uses the same start and mode as Execute_kx133_scan, so a change to one belongs in both.
  return Deliver_scan_frame(system, card, controller.scan_memory, controller.scan_address_register * 256u,
                            Kx133_mode(controller, sensor), frame);
}

}  // namespace sim
