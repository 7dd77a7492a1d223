// ZyGigE: no options; the exit code is always 0.
#include "gigeinstall/zygige.h"

int main() { return zygige::run(); }
