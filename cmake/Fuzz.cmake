# Fuzz targets. vx_fuzz(NAME SOURCES... [LIBS libs...]) adds one target over
# one parser; its sources define LLVMFuzzerTestOneInput (and may define
# LLVMFuzzerInitialize). Its inputs live in the source folder that calls it:
#   corpus/NAME/   seed inputs, valid inputs of the parser
#   regress/NAME/  inputs that once failed, kept as regression cases
# In the fuzz build (VX_FUZZ=ON, clang) the target is the libFuzzer program
# fuzz_NAME, which `make fuzz` (tools/fuzz.sh) runs. In every other build it
# is the program fuzz_NAME_replay, which runs each seed and regression input
# once; CTest runs it, so the ordinary and the sanitizer builds replay them.
option(VX_FUZZ "Build the libFuzzer targets (clang) instead of the replay programs" OFF)

if(VX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz build needs clang: use the fuzz preset (cmake --preset fuzz)")
  endif()
  # Every library the targets link is instrumented for coverage and checked
  # by AddressSanitizer and UndefinedBehaviorSanitizer; the first report ends
  # the run.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(vx_fuzz_all)
endif()

set(VX_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)

function(vx_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(regress ${CMAKE_CURRENT_SOURCE_DIR}/regress/${name})
  if(VX_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(vx_fuzz_all fuzz_${name})
    set(program fuzz_${name})
  else()
    add_executable(fuzz_${name}_replay ${F_SOURCES} ${F_UNPARSED_ARGUMENTS} ${VX_FUZZ_REPLAY_MAIN})
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${corpus} ${regress}
             WORKING_DIRECTORY ${VX_BIN_DIR})
    set_tests_properties(fuzz_${name}_replay PROPERTIES TIMEOUT 120)
    set(program fuzz_${name}_replay)
  endif()
  target_compile_options(${program} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${program} PRIVATE ${F_LIBS})
  # tools/fuzz.sh finds the seeds of each program here.
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${corpus} ${regress}\n")
endfunction()

# Written anew by every configure run.
file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
