# How a pooling plug-in is built: the shared front end plus one kernel,
# as a shared library named with the host's plug-in extension, exporting
# mexFunction alone.

# The host-free core (geometry, walks, levels, trace): a target of its
# own with no host include path, which every plug-in, test, benchmark
# and fuzzer takes the core from.
set(POOLING_CORE_DIR ${CMAKE_SOURCE_DIR}/core)
add_library(pooling_core INTERFACE)
target_include_directories(pooling_core INTERFACE ${POOLING_CORE_DIR})
# The plug-ins, from plugins.list: POOLING_PLUGINS their names, and for
# each NAME, POOLING_PLUGIN_<NAME>_DIR (its folder, under the source tree),
# _ENTRY and _HELP (file names in that folder).
file(STRINGS ${CMAKE_SOURCE_DIR}/plugins.list pooling_plugin_rows REGEX "^[^#]")
set(POOLING_PLUGINS)
foreach(row ${pooling_plugin_rows})
  if(NOT row MATCHES "^([A-Za-z][A-Za-z0-9_]*) +([a-z0-9_]+) +([A-Za-z0-9_.]+) +([A-Za-z0-9_.]+) *$")
    message(FATAL_ERROR "plugins.list: not NAME FOLDER ENTRY HELP: ${row}")
  endif()
  list(APPEND POOLING_PLUGINS ${CMAKE_MATCH_1})
  set(POOLING_PLUGIN_${CMAKE_MATCH_1}_DIR ${CMAKE_MATCH_2})
  set(POOLING_PLUGIN_${CMAKE_MATCH_1}_ENTRY ${CMAKE_MATCH_3})
  set(POOLING_PLUGIN_${CMAKE_MATCH_1}_HELP ${CMAKE_MATCH_4})
endforeach()
if(NOT POOLING_PLUGINS)
  message(FATAL_ERROR "plugins.list names no plug-in")
endif()
# Its kernel folders, each once.
set(POOLING_KERNEL_DIRS)
foreach(name ${POOLING_PLUGINS})
  list(APPEND POOLING_KERNEL_DIRS ${POOLING_PLUGIN_${name}_DIR})
endforeach()
list(REMOVE_DUPLICATES POOLING_KERNEL_DIRS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugins.list)

# Every core header, and each kernel's in every folder plugins.list
# names, compiled alone with the core's include path and nothing else, in
# every build: one that includes a host header, or leans on one included
# before it, fails to build. (The walk's body is a fragment that each
# level's namespace includes.)
list(TRANSFORM POOLING_KERNEL_DIRS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE kernel_globs)
list(TRANSFORM kernel_globs APPEND /*.h)
file(GLOB pooling_core_headers CONFIGURE_DEPENDS ${POOLING_CORE_DIR}/*.h ${kernel_globs})
list(FILTER pooling_core_headers EXCLUDE REGEX "_body\\.h$")
set(pooling_core_alone_sources)
foreach(header ${pooling_core_headers})
  get_filename_component(stem ${header} NAME_WE)
  set(source ${CMAKE_BINARY_DIR}/core_alone/${stem}.cpp)
  pooling_write_file(${source} "#include \"${header}\"\n")
  list(APPEND pooling_core_alone_sources ${source})
endforeach()
add_library(pooling_core_alone OBJECT ${pooling_core_alone_sources})
target_link_libraries(pooling_core_alone PRIVATE pooling_core)

# The tests' registry of kernels (tests/pooling_kernels.h) takes its rows
# from plugins.list: pooling_kernel_rows.h, written here, includes each
# folder's kernel (<folder>_pool_tile.h) and the tests' reference of it
# (tests/references/<folder>_reference.h), and lists a row per plug-in:
# ROW(command, COMMAND in capitals, folder, extra). Target
# pooling_kernel_registry carries its include paths, none of a host.
set(pooling_rows_dir ${CMAKE_BINARY_DIR}/kernel_rows)
set(pooling_rows_includes)
foreach(folder ${POOLING_KERNEL_DIRS})
  string(APPEND pooling_rows_includes
    "#include \"${folder}_pool_tile.h\"\n#include \"${folder}_reference.h\"\n")
endforeach()
set(pooling_rows "#define POOLING_KERNEL_ROWS(ROW, extra)")
foreach(name ${POOLING_PLUGINS})
  string(TOUPPER ${name} upper)
  string(APPEND pooling_rows " \\\n    ROW(${name}, ${upper}, ${POOLING_PLUGIN_${name}_DIR}, extra)")
endforeach()
pooling_write_file(${pooling_rows_dir}/pooling_kernel_rows.h
  "// Written by CMake from plugins.list: the tests' kernels, a row each.\n#pragma once\n\n${pooling_rows_includes}\n${pooling_rows}\n")
add_library(pooling_kernel_registry INTERFACE)
target_include_directories(pooling_kernel_registry INTERFACE ${pooling_rows_dir}
  ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/references)
foreach(folder ${POOLING_KERNEL_DIRS})
  target_include_directories(pooling_kernel_registry INTERFACE ${CMAKE_SOURCE_DIR}/${folder})
endforeach()
target_link_libraries(pooling_kernel_registry INTERFACE pooling_core)

# Compile definitions naming each plug-in's file for a test or benchmark:
# <NAME>_PLUGIN, the path of target NAME's file (NAME in capitals), and
# with a pattern given, <NAME><suffix> as the pattern with @NAME@ replaced.
function(pooling_plugin_definitions target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PATTERNS")
  foreach(name ${POOLING_PLUGINS})
    string(TOUPPER ${name} upper)
    target_compile_definitions(${target} PRIVATE ${upper}_PLUGIN="$<TARGET_FILE:${name}>")
    foreach(pattern ${arg_PATTERNS})
      string(REGEX MATCH "^[A-Z_]+=" suffix "${pattern}")
      string(REGEX REPLACE "^[A-Z_]+=" "" value "${pattern}")
      string(REPLACE "@NAME@" "${name}" value "${value}")
      target_compile_definitions(${target} PRIVATE ${upper}${suffix}"${value}")
    endforeach()
    add_dependencies(${target} ${name})
  endforeach()
endfunction()

# The host glue: the entry, the checks, the host sizes.
set(POOLING_FRONT_DIR ${CMAKE_SOURCE_DIR}/front)
set(POOLING_FRONT_SOURCES ${POOLING_FRONT_DIR}/pooling_front.cpp)
# The same as paths under the source tree, one string, as the Octave
# Makefile takes them.
set(POOLING_FRONT_RELATIVE_SOURCES)
foreach(source ${POOLING_FRONT_SOURCES})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  list(APPEND POOLING_FRONT_RELATIVE_SOURCES ${relative})
endforeach()
list(JOIN POOLING_FRONT_RELATIVE_SOURCES " " POOLING_FRONT_RELATIVE_SOURCES)

if(WIN32)
  set(POOLING_MEX_SUFFIX .mexw64)
elseif(APPLE)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "arm64|aarch64")
    set(POOLING_MEX_SUFFIX .mexmaca64)
  else()
    set(POOLING_MEX_SUFFIX .mexmaci64)
  endif()
else()
  set(POOLING_MEX_SUFFIX .mexa64)
endif()

# Keeps the export list to mexFunction and lets a host unload the library.
function(pooling_hide_all_but_entry target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${POOLING_FRONT_DIR}/plugin_exports.map)
  elseif(APPLE)
    target_link_options(${target} PRIVATE
      -Wl,-exported_symbol,_mexFunction)
  endif()
endfunction()

# Sets the trace switch of a plug-in target: 1 writes the trace.
function(pooling_set_trace target trace)
  if(trace)
    target_compile_definitions(${target} PRIVATE POOLING_TRACE_ON=1)
  else()
    target_compile_definitions(${target} PRIVATE POOLING_TRACE_ON=0)
  endif()
endfunction()

# A plug-in for the stand-in host: links its libmx and libmex, and any
# host call beyond theirs fails at link time. (Not in sanitized builds:
# there the sanitizer runtime lives in the executable that loads the
# plug-in, and the symbol check still holds the host calls to the list.)
function(add_standin_plugin_target target file_name kernel_dir entry_source trace)
  add_library(${target} MODULE ${entry_source} ${POOLING_FRONT_SOURCES})
  target_include_directories(${target} PRIVATE ${POOLING_FRONT_DIR} ${kernel_dir})
  target_link_libraries(${target} PRIVATE pooling_core standin_mx standin_mex)
  # No run path to the stand-in's libraries: a host loads a plug-in into a
  # process that has its own libmx and libmex, and a path of the build
  # would make the files differ from folder to folder.
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} SUFFIX ${POOLING_MEX_SUFFIX}
    SKIP_BUILD_RPATH ON)
  pooling_set_trace(${target} ${trace})
  pooling_hide_all_but_entry(${target})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT POOLING_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(POOLING_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The plug-in as configured (trace per POOLING_TRACE), and for the tests a
# traced copy of the same name in <build>/traced.
function(add_standin_plugin name kernel_dir entry_source)
  add_standin_plugin_target(${name} ${name} ${kernel_dir} ${entry_source} ${POOLING_TRACE})
  if(BUILD_TESTING)
    add_standin_plugin_target(${name}_traced ${name} ${kernel_dir} ${entry_source} ON)
    set_target_properties(${name}_traced PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/traced)
  endif()
endfunction()

# Copies of every plug-in whose every call takes one instruction-set level
# (its index in pooling_levels: 0 baseline, 1 x86-64-v2, ...): targets <plug-in><suffix><level>,
# files <out_dir>/level<level>/<plug-in>.<extension>, their target names
# appended to the list variable targets_var.
function(add_level_pinned_standin_plugins suffix out_dir targets_var)
  set(targets ${${targets_var}})
  list(LENGTH pooling_levels level_count)
  math(EXPR last_level "${level_count} - 1")
  foreach(level RANGE ${last_level})
    foreach(name ${POOLING_PLUGINS})
      set(dir ${POOLING_PLUGIN_${name}_DIR})
      set(entry ${POOLING_PLUGIN_${name}_ENTRY})
      set(target ${name}${suffix}${level})
      add_standin_plugin_target(${target} ${name} ${CMAKE_SOURCE_DIR}/${dir}
        ${CMAKE_SOURCE_DIR}/${dir}/${entry} OFF)
      target_compile_definitions(${target} PRIVATE POOLING_PINNED_LEVEL=${level})
      set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY $<1:${out_dir}/level${level}>)
      list(APPEND targets ${target})
    endforeach()
  endforeach()
  set(${targets_var} ${targets} PARENT_SCOPE)
endfunction()

# Every plug-in whose folder is the current source folder, for the stand-in
# and for Octave: the build of a kernel's folder.
function(add_plugins_of_this_folder)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(name ${POOLING_PLUGINS})
    if(POOLING_PLUGIN_${name}_DIR STREQUAL folder)
      add_standin_plugin(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${POOLING_PLUGIN_${name}_ENTRY})
      add_octave_plugin(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${POOLING_PLUGIN_${name}_ENTRY}
        ${POOLING_PLUGIN_${name}_HELP})
    endif()
  endforeach()
endfunction()
