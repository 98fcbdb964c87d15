# The plug-ins built for GNU Octave from the same sources, whenever
# mkoctfile is found. Octave resolves the host calls from its own process
# when it loads a plug-in, so, as with `mkoctfile --mex`, nothing is linked
# against an Octave library on Linux; the flags come from mkoctfile itself.
#
# Both .mex files and their help files go to one folder, POOLING_OCTAVE_DIR,
# so that adding that folder to Octave's path gives both commands with help.

set(POOLING_OCTAVE_DIR ${CMAKE_BINARY_DIR}/octave)
set(POOLING_OCTAVE_INSTALL_DIR octave CACHE STRING
  "Folder, under the install prefix, for the Octave plug-ins and their help files")

option(POOLING_REQUIRE_OCTAVE "Fail to configure when the Octave plug-ins cannot be built" OFF)

find_program(MKOCTFILE mkoctfile)
find_program(OCTAVE_CLI octave-cli)

function(pooling_octave_config variable out)
  execute_process(COMMAND ${MKOCTFILE} -p ${variable}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "`${MKOCTFILE} -p ${variable}` failed")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

if(MKOCTFILE AND CMAKE_CROSSCOMPILING)
  # mkoctfile describes the Octave of the build machine, not of the target.
  set(POOLING_OCTAVE_FOUND FALSE)
  message(STATUS "Octave plug-ins: SKIPPED in a cross build")
elseif(MKOCTFILE AND POOLING_SANITIZE)
  # A sanitized plug-in needs the sanitizer runtime in the process that
  # loads it, and Octave has none.
  set(POOLING_OCTAVE_FOUND FALSE)
  message(STATUS "Octave plug-ins: SKIPPED in a sanitized build")
elseif(MKOCTFILE)
  set(POOLING_OCTAVE_FOUND TRUE)
  pooling_octave_config(INCFLAGS octave_include_flags)
  set(POOLING_OCTAVE_INCLUDE_DIRS)
  foreach(flag ${octave_include_flags})
    string(REGEX REPLACE "^-I" "" dir "${flag}")
    list(APPEND POOLING_OCTAVE_INCLUDE_DIRS ${dir})
  endforeach()
  # CMake adds -shared for a module library itself.
  pooling_octave_config(DL_LDFLAGS octave_dl_flags)
  pooling_octave_config(OCT_LINK_DEPS octave_link_deps)
  pooling_octave_config(OCT_LINK_OPTS octave_link_opts)
  set(POOLING_OCTAVE_LINK_OPTIONS ${octave_dl_flags} ${octave_link_deps} ${octave_link_opts})
  list(REMOVE_ITEM POOLING_OCTAVE_LINK_OPTIONS -shared)
  message(STATUS "Octave plug-ins: building Krestal.mex and Lumbrin.mex in ${POOLING_OCTAVE_DIR}")
else()
  set(POOLING_OCTAVE_FOUND FALSE)
  set(skipped "Octave plug-ins: SKIPPED, mkoctfile not found "
    "(install Debian's octave and octave-dev, or run scripts/install_deps.sh)")
  if(POOLING_REQUIRE_OCTAVE)
    message(FATAL_ERROR ${skipped})
  endif()
  message(STATUS ${skipped})
endif()
if(POOLING_REQUIRE_OCTAVE AND POOLING_SANITIZE)
  message(FATAL_ERROR "POOLING_REQUIRE_OCTAVE and POOLING_SANITIZE exclude each other")
endif()
if(POOLING_REQUIRE_OCTAVE AND NOT OCTAVE_CLI)
  message(FATAL_ERROR "Octave suite: octave-cli not found")
endif()

# A plug-in for Octave: <name>.mex beside its help file <name>.m. Also
# recorded for the Octave package, which builds it where it is installed.
function(add_octave_plugin name kernel_dir entry_source help_file)
  add_octave_package_plugin(${name} ${kernel_dir} ${entry_source} ${help_file})
  if(NOT POOLING_OCTAVE_FOUND)
    return()
  endif()
  set(target ${name}_octave)
  add_library(${target} MODULE ${entry_source} ${POOLING_FRONT_SOURCES})
  target_include_directories(${target} PRIVATE ${POOLING_FRONT_DIR} ${kernel_dir})
  target_include_directories(${target} PRIVATE ${POOLING_OCTAVE_INCLUDE_DIRS})
  target_link_options(${target} PRIVATE ${POOLING_OCTAVE_LINK_OPTIONS})
  # $<1:...> keeps multi-config generators from adding a per-config folder.
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    SUFFIX .mex
    LIBRARY_OUTPUT_DIRECTORY $<1:${POOLING_OCTAVE_DIR}>
    RUNTIME_OUTPUT_DIRECTORY $<1:${POOLING_OCTAVE_DIR}>)
  pooling_set_trace(${target} ${POOLING_TRACE})
  pooling_hide_all_but_entry(${target})
  configure_file(${help_file} ${POOLING_OCTAVE_DIR}/${name}.m COPYONLY)
  install(TARGETS ${target}
    LIBRARY DESTINATION ${POOLING_OCTAVE_INSTALL_DIR} COMPONENT octave
    RUNTIME DESTINATION ${POOLING_OCTAVE_INSTALL_DIR} COMPONENT octave)
  install(FILES ${help_file} DESTINATION ${POOLING_OCTAVE_INSTALL_DIR} COMPONENT octave)
endfunction()
