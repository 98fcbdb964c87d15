# How a pooling plug-in is built: the shared front end plus one kernel,
# as a shared library named with the host's plug-in extension, exporting
# mexFunction alone.

# The host-free core (geometry, walks, levels, trace): a target of its
# own with no host include path, which every plug-in, test, benchmark
# and fuzzer takes the core from.
set(POOLING_CORE_DIR ${CMAKE_SOURCE_DIR}/core)
add_library(pooling_core INTERFACE)
target_include_directories(pooling_core INTERFACE ${POOLING_CORE_DIR})
# Every core header, and each kernel's, compiled alone with the core's
# include path and nothing else, in every build: one that includes a
# host header, or leans on one included before it, fails to build. (The
# walk's body is a fragment that each level's namespace includes.)
file(GLOB pooling_core_headers CONFIGURE_DEPENDS ${POOLING_CORE_DIR}/*.h
  ${CMAKE_SOURCE_DIR}/max/*.h ${CMAKE_SOURCE_DIR}/mean/*.h)
list(FILTER pooling_core_headers EXCLUDE REGEX "_body\\.h$")
set(pooling_core_alone_sources)
foreach(header ${pooling_core_headers})
  get_filename_component(stem ${header} NAME_WE)
  set(source ${CMAKE_BINARY_DIR}/core_alone/${stem}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  list(APPEND pooling_core_alone_sources ${source})
endforeach()
add_library(pooling_core_alone OBJECT ${pooling_core_alone_sources})
target_link_libraries(pooling_core_alone PRIVATE pooling_core)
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
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} SUFFIX ${POOLING_MEX_SUFFIX})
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

# Copies of both plug-ins whose every call takes one instruction-set level
# (its index in pooling_levels: 0 baseline, 1 x86-64-v2, ...): targets <plug-in><suffix><level>,
# files <out_dir>/level<level>/<plug-in>.<extension>, their target names
# appended to the list variable targets_var.
function(add_level_pinned_standin_plugins suffix out_dir targets_var)
  set(targets ${${targets_var}})
  list(LENGTH pooling_levels level_count)
  math(EXPR last_level "${level_count} - 1")
  foreach(level RANGE ${last_level})
    foreach(plugin Krestal:max:krestal_entry.cpp Lumbrin:mean:lumbrin_entry.cpp)
      string(REPLACE ":" ";" parts ${plugin})
      list(GET parts 0 name)
      list(GET parts 1 dir)
      list(GET parts 2 entry)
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
