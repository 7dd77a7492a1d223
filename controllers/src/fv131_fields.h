#pragma once
// The FV131's one-field slots: store a value in a private-block field (cut
// to the field's width) and answer 1, or give the field back.
#include <type_traits>

#include "controllers/fv131.h"

template <auto Field>
int32_t Store_field_FV131(Controller_object* o, int32_t value) {
  auto& field = Fv131_private(o)->*Field;
  field = static_cast<std::remove_reference_t<decltype(field)>>(value);
  return 1;
}
template <auto Field>
int32_t Load_field_FV131(Controller_object* o) {
  return static_cast<int32_t>(Fv131_private(o)->*Field);
}
