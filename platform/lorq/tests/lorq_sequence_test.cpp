// Sequences on the simulated Dasku heads.
#include "lorq_fixture.h"
