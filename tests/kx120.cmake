# The host's road on the simulated KX120 T1/T2, KX121 and KX130 controllers on the PCI card.
foreach(n kx120_road kx130_road)
  vx_test(${n}_tests ${CMAKE_CURRENT_LIST_DIR}/${n}_test.cpp
          LIBS Vantix32 SimKx120 SimKx130 SimPci SimBase PlatformOs)
  if(TARGET Wendel)
    add_dependencies(${n}_tests Wendel)
  endif()
endforeach()
