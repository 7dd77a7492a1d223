// The streaming kinds (USB 2, IEEE 1394, GigE): the port's own thread fills
// the host's buffers. Their objects carry the slot roles every streaming kind
// shares; the per-kind frame collection is not built yet, so their data path
// answers as the base does.
#include "object.h"

namespace kelda {
namespace {

uint32_t zero(DC*) { return 0; }
uint32_t no_pieces(DC*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t initialize(DC*) { return 1; }

}  // namespace

void construct_stream(DC* dc) {
  dc->slot.describe_piece = no_pieces;
  dc->slot.reserved_query = zero;
  dc->slot.build_frame_list = initialize;
}

}  // namespace kelda
