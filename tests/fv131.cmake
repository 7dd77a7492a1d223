# The host's road on the FV131: the simulated FV131 controller on the PCI
# card runs the scan program it was sent into frames.
vx_test(fv131_road_tests ${CMAKE_CURRENT_LIST_DIR}/fv131_road_test.cpp
        LIBS Vantix32 SimFv131 SimPci SimBase PlatformOs)
# Vantix32 loads the chip database beside itself at run time.
if(TARGET Wendel)
  add_dependencies(fv131_road_tests Wendel)
endif()
