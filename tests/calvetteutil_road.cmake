# CalvetteUtil on a simulated Dasku head through libLorq32 and libCalvette.
if(TARGET Calvette AND TARGET Lorq32)
  vx_test(calvetteutil_road_tests ${CMAKE_CURRENT_LIST_DIR}/calvetteutil_road_test.cpp
          LIBS CalvetteUtilDialog Calvette Lorq32 SimInstall SimHead SimGige SimBase)
  target_include_directories(calvetteutil_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/lorq/tests
                             ${PROJECT_SOURCE_DIR}/tests)
  foreach(lib nvram Brisk32 Scrivel Wendel intrapixel_data)
    if(TARGET ${lib})
      add_dependencies(calvetteutil_road_tests ${lib})
    endif()
  endforeach()
endif()

# The calibration on the worker thread (run under helgrind).
if(TARGET Calvette AND TARGET Lorq32)
  vx_test(calvetteutil_road_thread_tests ${CMAKE_CURRENT_LIST_DIR}/calvetteutil_road_thread_test.cpp
          LIBS CalvetteUtilDialog Calvette Lorq32 SimInstall SimHead SimGige SimBase)
  target_include_directories(calvetteutil_road_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/lorq/tests
                             ${PROJECT_SOURCE_DIR}/platform/os/tests ${PROJECT_SOURCE_DIR}/tests)
  foreach(lib nvram Brisk32 Scrivel Wendel intrapixel_data)
    if(TARGET ${lib})
      add_dependencies(calvetteutil_road_thread_tests ${lib})
    endif()
  endforeach()
endif()
