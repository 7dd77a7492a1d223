# The host's roads on the two simulated spectroscopy controllers: the Halden
# found by discovery on the simulated FTDI bridge, the TJV-100 on the ECP port.
vx_test(spectro_road_tests ${CMAKE_CURRENT_LIST_DIR}/spectro_road_test.cpp
        LIBS Vantix32 SimHalden SimLowcost SimInstall SimFtdi SimPci SimBase PlatformOs)
if(TARGET Wendel)
  add_dependencies(spectro_road_tests Wendel)
endif()
