// Stand-ins for the install routines and family routines of the areas that
// are not built yet: each area removes its stand-in when it brings its own.
#include "kx133/kx133.h"

void Install_methods_KX133_params(Controller_object*) {}
void Install_methods_KX133_describe(Controller_object*) {}
