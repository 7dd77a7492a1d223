# A Karvok head (type 30) end to end on the simulated GigE head: frames in the
# host's buffer against the frames of the page words the head was sent, with
# and without the custom counters' frame-information line.
vx_test(karvok_road_tests ${CMAKE_CURRENT_LIST_DIR}/karvok_road_test.cpp
        LIBS Vantix32_impl SimHead SimGige SimBase)
target_include_directories(karvok_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/heads/tests ${PROJECT_SOURCE_DIR}/core/src)
foreach(lib nvram Brisk32 Scrivel Wendel)
  if(TARGET ${lib})
    add_dependencies(karvok_road_tests ${lib})
  endif()
endforeach()
