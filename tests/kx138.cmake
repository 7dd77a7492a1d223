# The host's road on a simulated KX138 controller on the PCI card.
vx_test(kx138_road_tests ${CMAKE_CURRENT_LIST_DIR}/kx138_road_test.cpp
        LIBS Vantix32 SimKx138 SimPci SimBase PlatformOs)
# Vantix32 loads the chip database beside itself at run time.
if(TARGET Wendel)
  add_dependencies(kx138_road_tests Wendel)
endif()
