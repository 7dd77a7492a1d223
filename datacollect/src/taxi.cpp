// The TAXI ISA (interface kinds 2, 4, 8) and ECP (17) data paths.
#include "object.h"

namespace kelda {
namespace {

uint32_t zero(DC*) { return 0; }
uint32_t no_pieces(DC*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

}  // namespace

void construct_taxi(DC* dc) {
  dc->slot.describe_piece = no_pieces;
  dc->slot.reserved_query = zero;
}

void construct_ecp(DC* dc) {
  dc->slot.describe_piece = no_pieces;
  dc->slot.reserved_query = zero;
}

}  // namespace kelda
