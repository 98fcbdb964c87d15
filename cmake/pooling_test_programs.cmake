# The test programs of tests/, and how every pass under a tool or an
# emulated processor reaches each of them through CTest.
#
# pooling_test_program(TARGET [LEVEL] [options of gtest_discover_tests])
# adds the tests of a GoogleTest program and labels them: "level" with
# LEVEL (its calls take the level call_level() names), "program" without.
# PROPERTIES, if given, comes last. The passes select every program with
# ctest -L '^(program|level)$', or the level ones alone with -L '^level$'.
# pooling_check_test_programs(), at the end of tests/, fails the configure
# on an executable added there otherwise: the passes would leave it out.
#
# Each test program's command starts with a launcher: a shell that puts
# the words of the environment variable POOLING_TEST_LAUNCHER (valgrind
# and its options, qemu-x86_64 -cpu MODEL) before the program, and nothing
# when it is unset or empty. It is read when the test runs, so one build
# serves the plain run and every pass without being configured again, and
# the test discovery at build time runs each program as it is. In a cross
# build it comes before the toolchain's emulator.

# No ";" in the script, which is one element of a list, and no "${":
# GoogleTest's discovery expands it there in CMake 3.18 (not in 3.25).
set(pooling_test_launcher /bin/sh -c [[exec $POOLING_TEST_LAUNCHER "$@"]] pooling_test_launcher)
if(NOT CMAKE_HOST_UNIX)
  # No /bin/sh: the programs run as they are.
elseif(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
  # TEST_LAUNCHER, whose default this sets, goes before the emulator, and
  # the emulator is for cross builds alone under policy CMP0158.
  set(CMAKE_TEST_LAUNCHER ${pooling_test_launcher})
else()
  # Before 3.29 CMake puts the emulator before every test program, cross
  # build or not, and GoogleTest's discovery puts it before each test.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${pooling_test_launcher} ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

function(pooling_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg LEVEL "" PROPERTIES)
  set(label program)
  if(arg_LEVEL)
    set(label level)
  endif()
  gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS} PROPERTIES LABELS ${label} ${arg_PROPERTIES})
  set_property(TARGET ${target} PROPERTY POOLING_TEST_PROGRAM ${label})
endfunction()

function(pooling_check_test_programs)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(label ${target} POOLING_TEST_PROGRAM)
    if(type STREQUAL "EXECUTABLE" AND NOT label)
      message(FATAL_ERROR "${target} is not a test program: add its tests with "
        "pooling_test_program(${target}) (cmake/pooling_test_programs.cmake), so that the "
        "sanitizer, valgrind and emulated-processor passes run it too")
    endif()
  endforeach()
endfunction()
