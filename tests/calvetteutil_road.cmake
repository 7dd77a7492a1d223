# CalvetteUtil on a simulated Dasku head through libLorq32 and libCalvette:
# the whole road (calvetteutil_road_tests) and the cancelled run under the
# thread checker (calvetteutil_road_thread_tests).
if(TARGET Calvette AND TARGET Lorq32)
  foreach(t calvetteutil_road_tests calvetteutil_road_thread_tests)
    string(REPLACE "_tests" "_test.cpp" src ${t})
    vx_test(${t} ${CMAKE_CURRENT_LIST_DIR}/${src} LIBS CalvetteUtilDialog Calvette Lorq32 SimInstall SimHead SimGige
            SimBase)
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/platform/lorq/tests
                               ${PROJECT_SOURCE_DIR}/platform/os/tests ${PROJECT_SOURCE_DIR}/tests
                               ${PROJECT_SOURCE_DIR}/emcalutil/demo)
    foreach(lib nvram Brisk32 Scrivel Wendel intrapixel_data)
      if(TARGET ${lib})
        add_dependencies(${t} ${lib})
      endif()
    endforeach()
  endforeach()
endif()
