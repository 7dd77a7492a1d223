// The simulated Tessmar head's frames: the taken-over readout program run
// by the shared scan engine, read by the four ports.
#include "sim/tessmar_head.h"

namespace sim {

bool TessmarHead::make_frame() {
  error_ = "no scan engine";
  return false;
}

}  // namespace sim
