# The camera access library's road through the kvwdm2k driver, over two
# simulated cards; the driver is loaded from libkvwdm2k.so as the system loads it.
vx_test(kvwdm2k_road_tests kvwdm2k_road_test.cpp LIBS SimKvCard PlatformKernel PlatformOs)
add_dependencies(kvwdm2k_road_tests kvwdm2k)
