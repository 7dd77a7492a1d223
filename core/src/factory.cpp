// The controller factory: one row per controller type code with the family
// constructor that builds it and the name text that parameter 150 shows.
// A family's constructor joins its rows when that family is built; until then
// its codes build nothing.
#include "core/discovery.h"
#include "core/manager.h"
#include "dasku/dasku.h"
#include "gulta/gulta.h"
#include "oskavel/oskavel.h"
#include "zor/zor.h"
#include "heads/heads.h"
#include "karvok/karvok.h"
#include "yarvane/yarvane.h"
#include "controllers/empty.h"
#include "controllers/halden.h"
#include "controllers/fv131.h"
#include "controllers/kx120.h"
#include "controllers/kx130.h"
#include "controllers/kx138.h"
#include "controllers/lowcost.h"
#include "controllers/tessmar.h"
#include "kx133/kx133.h"
#include "zor/zor1d.h"

namespace {

// The GigE device search run before the camera-head constructors (types 27 to
// 36).
using Gige_finder = int32_t (*)(void* argument);
Gige_finder kGigeFinder = &Find_gige_devices;

// The KX133 family's constructor by type code: Create_controller_KX133_5MHz
// for 18, Create_controller_KX133_2MHz for 24, Create_controller_NELTO for 26,
// Create_controller_KX133 for every other code.
constexpr Controller_constructor kKx133 = &Construct_KX133_by_type;

struct Controller_type_row {
  Controller_constructor constructor;
  bool gige_first;   // run the GigE device search first
  const char* name;  // parameter 150's text, or null
};

// Rows 1 to 36; row 0 serves every other code. The comments name the
// constructor of each row whose family is not built yet.
Controller_type_row g_types[37] = {
    /* other */ {kKx133, false, nullptr},
    /*  1 */ {kKx133, false, "Gorvenn"},
    /*  2 */ {&Create_controller_KX130, false, "KX130"},
    /*  3 */ {&Create_controller_KX138, false, "KX138"},
    /*  4 */ {kKx133, false, "Sarnel Box"},
    /*  5 */ {&Create_controller_FV131, false, "Quorlen"},
    /*  6 */ {&Create_controller_KX120_T1, false, nullptr},
    /*  7 */ {&Create_controller_KX120_T2, false, nullptr},
    /*  8 */ {&Create_controller_KX121, false, "KX121"},
    /*  9 */ {kKx133, false, nullptr},
    /* 10 */ {kKx133, false, "KX133"},
    /* 11 */ {kKx133, false, "Sarnel"},
    /* 12 */ {kKx133, false, nullptr},
    /* 13 */ {kKx133, false, nullptr},
    /* 14 */ {&Create_controller_LowCost, false, "TJV-100"},
    /* 15 */ {kKx133, false, "Rostiva"},
    /* 16 */ {kKx133, false, "Pelvarin"},
    /* 17 */ {kKx133, false, "Faldric"},
    /* 18 */ {kKx133, false, "Kx133 5MHz"},
    /* 19 */ {&Create_controller_Empty, false, "Empty 5MHz"},
    /* 20 */ {&Create_controller_Jorrin, false, "Jorrin"},
    /* 21 */ {&Create_controller_Empty, false, "Lorq"},
    /* 22 */ {kKx133, false, nullptr},
    /* 23 */ {&Create_controller_Halden, false, "HJD THESSEL-100"},
    /* 24 */ {kKx133, false, "KX133 2MHz"},
    /* 25 */ {&Create_controller_Tessmar, false, "TESSMAR"},
    /* 26 */ {kKx133, false, "NELTO"},
    /* 27 */ {&Create_controller_Common, true, nullptr},
    /* 28 */ {&Create_controller_Dasku, true, "Dasku"},
    /* 29 */ {&Create_controller_Yarvane, true, "Yarvane3"},
    /* 30 */ {&Create_controller_Gv10P, true, "Karvok"},
    /* 31 */ {&Create_controller_Zor_V, true, "Ulmeth"},
    /* 32 */ {&Create_controller_Gulta, true, "Gulta"},
    /* 33 */ {&Create_controller_Zor1D, true, "KarvokIR"},
    /* 34 */ {&Create_controller_SkvLN, true, "OSKAVEL-LN"},
    /* 35 */ {&Create_controller_Dasku, true, "Dasku-HS"},
    /* 36 */ {&Create_controller_Zor_V, true, "OSKAVEL-SI"},
};

constexpr int32_t kLastTypeCode = 36;

Controller_type_row& Row_of(int32_t type) { return g_types[type >= 1 && type <= kLastTypeCode ? type : 0]; }

}  // namespace

Controller_object* Create_controller_by_type(int32_t type) {
  const Controller_type_row& row = Row_of(type);
  if (row.gige_first && kGigeFinder != nullptr) kGigeFinder(nullptr);
  Controller_object* object = row.constructor != nullptr ? row.constructor(type) : nullptr;
  if (object == nullptr) return nullptr;
  if (Controller_manager* manager = Get_controller_manager()) {
    if (slot_installed(object, kSet_controller_number))
      call_slot<int32_t>(object, kSet_controller_number, manager->current_controller_number);
    Link_new_controller(object);
  }
  object->port = nullptr;
  if (slot_installed(object, kSet_readout_scheme)) call_slot<int32_t>(object, kSet_readout_scheme, 0);
  return object;
}

const char* Controller_type_name(int32_t type) {
  return type >= 1 && type <= kLastTypeCode ? g_types[type].name : nullptr;
}

Controller_constructor Replace_controller_constructor(int32_t type, Controller_constructor constructor) {
  Controller_type_row& row = Row_of(type);
  Controller_constructor old = row.constructor;
  row.constructor = constructor;
  return old;
}
