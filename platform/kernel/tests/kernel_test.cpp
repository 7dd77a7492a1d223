#include <gtest/gtest.h>
#include "kernel/manager.h"
TEST(K,A){}
