// Stand-ins for the install routines and family routines of the areas that
// are not built yet: each area removes its stand-in when it brings its own.
#include "kx133/kx133.h"

