# Shared build settings: every target is built for 32-bit x86 so that the
# records keep their word layout.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "This build folder was configured for 64-bit code before the 32-bit "
                      "toolchain file was used: remove ${CMAKE_BINARY_DIR} and configure again.")
endif()
# SSE2 arithmetic: doubles are rounded as doubles at every step, so results do
# not change with the optimisation level (the x87 unit keeps 80-bit
# intermediates in registers and rounds them only when spilled).
add_compile_options(-march=i686 -msse2 -mfpmath=sse -g)

option(VX_WERROR "Treat warnings as errors" ON)
option(VX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(VX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(VX_WERROR)
  list(APPEND VX_WARNINGS -Werror)
endif()

if(VX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Fuzz.cmake)

# Every library and program lands in one folder: libraries load their
# siblings and data files from their own folder, as on the original platform.
set(VX_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${VX_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${VX_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# vx_library(NAME SOURCES...): the shared library lib<NAME>.so, which exports
# only what its sources mark with VX_EXPORT / VX_API, built from the static
# archive NAME_impl. Set include folders and links on NAME_impl; a test that
# needs the library's internal routines links NAME_impl instead of NAME.
file(WRITE ${CMAKE_BINARY_DIR}/vx_empty.cpp "")
function(vx_library name)
  set(srcs ${ARGN})
  if(NOT srcs)
    set(srcs ${CMAKE_BINARY_DIR}/vx_empty.cpp)
  endif()
  add_library(${name}_impl STATIC ${srcs})
  target_compile_options(${name}_impl PRIVATE ${VX_WARNINGS})
  set_target_properties(${name}_impl PROPERTIES CXX_VISIBILITY_PRESET hidden
                        C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_library(${name} SHARED ${CMAKE_BINARY_DIR}/vx_empty.cpp)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_impl>")
  # The sanitizer runtimes of a clang build are linked into programs only.
  if(NOT VX_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  target_include_directories(${name} INTERFACE
    $<TARGET_PROPERTY:${name}_impl,INTERFACE_INCLUDE_DIRECTORIES>)
  set_target_properties(${name} PROPERTIES PREFIX "lib")
endfunction()

# vx_program(NAME SOURCES...)
function(vx_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
endfunction()

# vx_test(NAME SOURCES... [LIBS libs...] [TIMEOUT seconds]): a GoogleTest
# program registered with CTest; each test may take 120 seconds unless the
# program gives another limit (runs of many simulated frames under the
# sanitizers).
function(vx_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${VX_BIN_DIR}
                       PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
