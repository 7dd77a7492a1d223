# The host's road on the empty and Jorrin controllers: the simulated KX133
# controller and head on the PCI card, frames from the card's DMA camera.
vx_test(thin_road_tests ${CMAKE_CURRENT_LIST_DIR}/thin_road_test.cpp
        LIBS Vantix32 SimKx133 SimPci SimBase PlatformOs)
# Vantix32 loads the chip database beside itself at run time.
if(TARGET Wendel)
  add_dependencies(thin_road_tests Wendel)
endif()
