# The calibration plug-in end to end: libCalvette over libLorq32 on
# simulated Dasku heads of "lorq.ini" (types 28 and 35).
if(TARGET Calvette AND TARGET Lorq32)
  vx_test(calvette_road_tests ${CMAKE_CURRENT_LIST_DIR}/calvette_road_test.cpp
          LIBS Calvette Lorq32 SimInstall SimHead SimGige SimBase)
  target_include_directories(calvette_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/lorq/tests
                             ${PROJECT_SOURCE_DIR}/core/include)
  foreach(lib nvram Brisk32 Scrivel Wendel intrapixel_data)
    if(TARGET ${lib})
      add_dependencies(calvette_road_tests ${lib})
    endif()
  endforeach()
endif()
