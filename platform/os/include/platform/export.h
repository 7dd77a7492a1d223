#pragma once
// Marks a name a shared library exports. Exported functions use C linkage.
#define VX_EXPORT extern "C" __attribute__((visibility("default")))
// Marks a C++ name of the platform layer itself.
#define VX_API __attribute__((visibility("default")))
