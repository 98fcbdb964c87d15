# GoogleTest for the tests: the installed package for a native build; for
# a cross build, built here for the target from the sources Debian ships
# in /usr/src/googletest (package libgtest-dev), which the installed
# host-architecture libraries cannot stand in for.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(POOLING_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources, built for the target in a cross build")
if(NOT EXISTS ${POOLING_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${POOLING_GOOGLETEST_SOURCE_DIR} "
    "(Debian: libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${POOLING_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Our own warning options, and warnings as errors, are for our code.
foreach(target gtest gtest_main)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
endforeach()
