# The host's road on the simulated Tessmar head behind the simulated 1394
# camera: factory, programming, frames through the 1394 data path.
vx_test(tessmar_road_tests ${CMAKE_CURRENT_LIST_DIR}/tessmar_road_test.cpp
        LIBS Vantix32 Kelda32 SimTessmar SimIeee1394 SimBase PlatformOs SETUPAPI)
target_include_directories(tessmar_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/datacollect/include)
# Vantix32 loads the chip database and the NVRAM library beside itself at run time.
foreach(lib Wendel nvram)
  if(TARGET ${lib})
    add_dependencies(tessmar_road_tests ${lib})
  endif()
endforeach()
