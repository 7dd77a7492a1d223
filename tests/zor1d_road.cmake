# A Zor1D head (type 33) end to end on the simulated GigE head: frames in the
# host's buffer against the frames of the page words the head was sent.
vx_test(zor1d_road_tests ${CMAKE_CURRENT_LIST_DIR}/zor1d_road_test.cpp
        LIBS Vantix32_impl SimHead SimGige SimBase)
target_include_directories(zor1d_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/heads/tests ${PROJECT_SOURCE_DIR}/core/src)
foreach(lib nvram Brisk32 Scrivel Wendel)
  if(TARGET ${lib})
    add_dependencies(zor1d_road_tests ${lib})
  endif()
endforeach()
