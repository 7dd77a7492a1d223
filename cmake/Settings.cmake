# Shared build settings: every target is built for 32-bit x86 so that the
# records keep their word layout.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-m32 -march=i686 -msse2 -g)
add_link_options(-m32)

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

# Every library and program lands in one folder: libraries load their
# siblings and data files from their own folder, as on the original platform.
set(VX_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${VX_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${VX_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# vx_library(NAME SOURCES...): a shared library lib<NAME>.so that exports only
# what its sources mark with VX_EXPORT.
function(vx_library name)
  add_library(${name} SHARED ${ARGN})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS} -fvisibility=hidden)
  set_target_properties(${name} PROPERTIES PREFIX "lib")
endfunction()

# vx_program(NAME SOURCES...)
function(vx_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
endfunction()

# vx_test(NAME SOURCES... [LIBS libs...]): a GoogleTest program registered with CTest.
function(vx_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${VX_BIN_DIR}
                       PROPERTIES TIMEOUT 120)
endfunction()
