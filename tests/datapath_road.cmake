# Whole-road frames of a non-square sensor on every data-path kind: a generic
# controller of Vantix32 (the core's object and test fixture) over each
# interface's simulated device. The USB 2 and GigE kinds run their port's
# data thread, so their program is a thread test.
vx_test(datapath_road_tests ${CMAKE_CURRENT_LIST_DIR}/datapath_road_test.cpp
        LIBS Vantix32_impl SimPci SimIeee1394)
vx_test(datapath_road_thread_tests ${CMAKE_CURRENT_LIST_DIR}/datapath_road_thread_test.cpp
        LIBS Vantix32_impl SimUsb SimGige)
foreach(t datapath_road_tests datapath_road_thread_tests)
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/core/src ${PROJECT_SOURCE_DIR}/core/tests
                             ${PROJECT_SOURCE_DIR}/datacollect/tests)
endforeach()
