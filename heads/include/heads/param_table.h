#pragma once
// A parameter table: per code where the value lives, its description, its
// items, how it is read, and the checks and update marks of a set. The base
// (params.cpp) and every family keep their codes as such a table; the same
// six walkers answer for all of them. A walker answers kParamNotInTable (4)
// for a code without a row, or without the part asked for (no description,
// no items, no getter, Set_kind::None), so a family's row may hold only what
// differs and the rest falls through to the base.
#include <cstddef>
#include <cstdint>

#include "heads/camera_private.h"

constexpr int32_t kParamNotInTable = 4;

namespace param_table {

using O = Controller_object;

// ---- Where a value lives ---------------------------------------------------------------
enum class Place_kind : uint8_t { None, ObjWord, PrivWord, PrivByte, ObjByte };
struct Place {
  Place_kind kind = Place_kind::None;
  int index = 0;
};
constexpr Place Obj(int w) { return {Place_kind::ObjWord, w}; }
constexpr Place Priv(int w) { return {Place_kind::PrivWord, w}; }
constexpr Place PrivB(int b) { return {Place_kind::PrivByte, b}; }
constexpr Place ObjB(int b) { return {Place_kind::ObjByte, b}; }

inline int32_t Load(O* o, Place p) {
  switch (p.kind) {
    case Place_kind::ObjWord: return get_word(o, p.index);
    case Place_kind::PrivWord: return get_private_word(o, p.index);
    case Place_kind::PrivByte: return get_private_byte(o, p.index);
    case Place_kind::ObjByte: return get_byte(o, p.index);
    default: return 0;
  }
}
inline void Store(O* o, Place p, int32_t v) {
  switch (p.kind) {
    case Place_kind::ObjWord: set_word(o, p.index, v); break;
    case Place_kind::PrivWord: set_private_word(o, p.index, v); break;
    case Place_kind::PrivByte: set_private_byte(o, p.index, static_cast<uint8_t>(v)); break;
    case Place_kind::ObjByte: set_byte(o, p.index, static_cast<uint8_t>(v)); break;
    default: break;
  }
}

// ---- A row ---------------------------------------------------------------------------------
enum class Set_kind : uint8_t {
  None,     // not set by this table (the base answers)
  Store,    // stored as given, when the check passes
  Bool,     // stored as 0/1
  Fn,       // the row's own setter decides everything
  Accept,   // accepted, nothing done
};
struct Items {
  const int32_t* list = nullptr;
  int32_t count = 0;
};
template <size_t N>
constexpr Items Of(const int32_t (&a)[N]) {
  return {a, static_cast<int32_t>(N)};
}

struct Param_row {
  int32_t code;
  Place place;
  // Description; a count of 0 means not described.
  int32_t count = 0;
  int32_t type = 0;
  double minimum = 0, maximum = 0, default_value = 0, increment = 0;
  int32_t access = 0;
  // Fills the dynamic fields; false: not available now.
  bool (*describe)(O*, int32_t code, Parameter_info*) = nullptr;
  Items items;
  Items (*items_fn)(O*) = nullptr;
  // Item index -> value when the items are computed (false: refused).
  bool (*item_fn)(O*, int32_t index, int32_t* value) = nullptr;
  bool get_long = false;                 // the place, or get_fn
  int32_t (*get_fn)(O*) = nullptr;
  Set_kind set = Set_kind::None;
  bool (*check)(O*, int32_t) = nullptr;  // Store/Bool: the value is accepted
  int32_t (*set_fn)(O*, int32_t) = nullptr;
  bool compare = true;                   // an equal value marks nothing
  uint32_t readout_marks = 0;
  uint32_t hw_marks = 0;
  void (*after)(O*) = nullptr;           // runs after a store
  double (*get_double)(O*) = nullptr;
  int32_t (*set_double)(O*, double) = nullptr;
};

struct Table {
  const Param_row* rows = nullptr;
  int32_t count = 0;
};
template <size_t N>
constexpr Table Table_of(const Param_row (&a)[N]) {
  return {a, static_cast<int32_t>(N)};
}

const Param_row* Find(const Table& t, int32_t code);
// Each answers kParamNotInTable when the table has no row for the code;
// else 1, or 0 when the row refuses (no description, no items, no getter).
int32_t Info(const Table& t, O* o, int32_t code, Parameter_info* info);
int32_t Enum_item(const Table& t, O* o, int32_t code, int32_t index, int32_t* value);
int32_t Get_long(const Table& t, O* o, int32_t code, int32_t* value);
int32_t Set_long(const Table& t, O* o, int32_t code, int32_t value);
int32_t Get_double(const Table& t, O* o, int32_t code, double* value);
int32_t Set_double(const Table& t, O* o, int32_t code, double value);

}  // namespace param_table
