# The Yarvane head (type 29) end to end on the simulated GigE head: frames in
# the host's buffer against the frames of the page words the head was sent
# (both halves of each line, the DIF frame pairs) and the region itself.
vx_test(yarvane_road_tests ${CMAKE_CURRENT_LIST_DIR}/yarvane_road_test.cpp
        LIBS Vantix32_impl SimHead SimGige SimBase)
target_include_directories(yarvane_road_tests PRIVATE ${PROJECT_SOURCE_DIR}/heads/tests
                           ${PROJECT_SOURCE_DIR}/heads/yarvane/tests ${PROJECT_SOURCE_DIR}/core/src)
foreach(lib nvram Brisk32 Scrivel Wendel intrapixel_data)
  if(TARGET ${lib})
    add_dependencies(yarvane_road_tests ${lib})
  endif()
endforeach()
