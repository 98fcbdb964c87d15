# The plug-ins built for GNU Octave from the same sources, whenever
# mkoctfile is found: by the package's Makefile, run on the source tree, so
# that they are built exactly as `pkg install` builds them, with Octave's
# own `mkoctfile --mex` and whatever it adds to a plug-in.
#
# Both .mex files and their help files go to one folder, POOLING_OCTAVE_DIR,
# so that adding that folder to Octave's path gives both commands with help.

set(POOLING_OCTAVE_DIR ${CMAKE_BINARY_DIR}/octave)
set(POOLING_OCTAVE_INSTALL_DIR octave CACHE STRING
  "Folder, under the install prefix, for the Octave plug-ins and their help files")

option(POOLING_REQUIRE_OCTAVE "Fail to configure when the Octave plug-ins cannot be built" OFF)

find_program(MKOCTFILE mkoctfile)
find_program(OCTAVE_CONFIG octave-config)
find_program(OCTAVE_CLI octave-cli)
find_program(POOLING_GNU_MAKE NAMES gmake make)

if(MKOCTFILE AND CMAKE_CROSSCOMPILING)
  # mkoctfile describes the Octave of the build machine, not of the target.
  set(POOLING_OCTAVE_FOUND FALSE)
  message(STATUS "Octave plug-ins: SKIPPED in a cross build")
elseif(MKOCTFILE AND POOLING_SANITIZE)
  # A sanitized plug-in needs the sanitizer runtime in the process that
  # loads it, and Octave has none.
  set(POOLING_OCTAVE_FOUND FALSE)
  message(STATUS "Octave plug-ins: SKIPPED in a sanitized build")
elseif(MKOCTFILE AND NOT POOLING_PIN_LEVEL STREQUAL "")
  # The package's Makefile builds them as delivered, for every level.
  set(POOLING_OCTAVE_FOUND FALSE)
  message(STATUS "Octave plug-ins: SKIPPED in a build pinned to one level")
elseif(MKOCTFILE AND OCTAVE_CONFIG AND POOLING_GNU_MAKE)
  set(POOLING_OCTAVE_FOUND TRUE)
  list(JOIN POOLING_PLUGINS ".mex, " plugin_files)
  message(STATUS "Octave plug-ins: building ${plugin_files}.mex in ${POOLING_OCTAVE_DIR}")
else()
  set(POOLING_OCTAVE_FOUND FALSE)
  set(skipped "Octave plug-ins: SKIPPED, needs mkoctfile, octave-config and make "
    "(install Debian's octave, octave-dev (Debian 11: liboctave-dev) and make, or run scripts/install_deps.sh)")
  if(POOLING_REQUIRE_OCTAVE)
    message(FATAL_ERROR ${skipped})
  endif()
  message(STATUS ${skipped})
endif()
if(POOLING_REQUIRE_OCTAVE AND POOLING_SANITIZE)
  message(FATAL_ERROR "POOLING_REQUIRE_OCTAVE and POOLING_SANITIZE exclude each other")
endif()
if(POOLING_REQUIRE_OCTAVE AND NOT POOLING_PIN_LEVEL STREQUAL "")
  message(FATAL_ERROR "POOLING_REQUIRE_OCTAVE and POOLING_PIN_LEVEL exclude each other")
endif()
if(POOLING_REQUIRE_OCTAVE AND NOT OCTAVE_CLI)
  message(FATAL_ERROR "Octave suite: octave-cli not found")
endif()

# The source tree as make is to name it from the top of the build tree,
# where it runs: make splits file names at spaces, and a relative path
# leaves out the folders the two trees share, spaces and all. Where the
# source tree's own folders hold a space, a link to it in the build tree
# stands in.
function(octave_make_source_dir result)
  file(RELATIVE_PATH source_dir ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  if(source_dir STREQUAL "")
    set(source_dir .)
  endif()
  if(source_dir MATCHES " ")
    set(link ${CMAKE_BINARY_DIR}/octave_source_tree)
    set(target_now)
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} target_now)
    endif()
    if(NOT target_now STREQUAL CMAKE_SOURCE_DIR)
      file(REMOVE ${link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR} ${link} RESULT failed SYMBOLIC)
      if(NOT failed EQUAL 0)
        message(FATAL_ERROR "Octave plug-ins: make cannot name the source tree from the build "
          "tree (\"${source_dir}\" holds a space), and the link ${link} to it failed: ${failed}")
      endif()
    endif()
    set(source_dir octave_source_tree)
  endif()
  set(${result} ${source_dir} PARENT_SCOPE)
endfunction()

# A target that runs package/src/Makefile for the given plug-ins, each
# given as NAME SOURCE HELP (paths under the source tree; HELP may be
# "-" for none), writing NAME.mex and its help file to OUT_DIR (in the
# build tree). The front end's sources are linked in when FRONT is true.
# Make runs at the top of the build tree, and every path it is given is
# relative, so that spaces in the folders above either tree do not reach
# it. Make itself decides what is out of date, so the target runs on
# every build.
function(add_octave_make_target target out_dir front)
  octave_make_source_dir(source_dir)
  file(RELATIVE_PATH out_relative ${CMAKE_BINARY_DIR} ${out_dir})
  file(RELATIVE_PATH obj_relative ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${target}.objects)
  if(out_relative STREQUAL "")
    set(out_relative .)
  endif()
  if(out_relative MATCHES "^\\.\\.(/|$)" OR "${out_relative}/${obj_relative}" MATCHES " ")
    message(FATAL_ERROR "Octave plug-ins: ${out_dir} must be a folder of the build tree, "
      "and no folder under it may hold a space")
  endif()
  set(make_arguments
    -f ${source_dir}/package/src/Makefile
    SOURCE_DIR=${source_dir} OUT_DIR=${out_relative} HELP_DIR=${out_relative}
    OBJ_DIR=${obj_relative}
    MKOCTFILE=${MKOCTFILE} OCTAVE_CONFIG=${OCTAVE_CONFIG})
  if(front)
    list(APPEND make_arguments "FRONT_SOURCES=${POOLING_FRONT_RELATIVE_SOURCES}")
  endif()
  if(POOLING_TRACE)
    list(APPEND make_arguments POOLING_TRACE=1)
  endif()
  if(POOLING_BASELINE_ONLY)
    list(APPEND make_arguments POOLING_BASELINE_ONLY=1)
  endif()
  if(POOLING_WARNINGS_AS_ERRORS)
    list(APPEND make_arguments POOLING_WARNINGS_AS_ERRORS=1)
  endif()
  set(names)
  set(outputs)
  set(plugins ${ARGN})
  while(plugins)
    list(POP_FRONT plugins name source help)
    list(APPEND names ${name})
    list(APPEND outputs ${out_dir}/${name}.mex)
    list(APPEND make_arguments ${name}_SOURCES=${source})
    if(NOT help STREQUAL "-")
      list(APPEND make_arguments ${name}_HELP=${help})
      list(APPEND outputs ${out_dir}/${name}.m)
    endif()
  endwhile()
  list(JOIN names " " names)
  include(ProcessorCount)
  ProcessorCount(jobs)
  if(jobs EQUAL 0)
    set(jobs 2)
  endif()
  # The outer build's make flags are not meant for this make. mkoctfile
  # compiles and links with the compiler CXX names: this build's.
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL --unset=MFLAGS
            CXX=${CMAKE_CXX_COMPILER}
            ${POOLING_GNU_MAKE} --no-print-directory -j ${jobs} "PLUGINS=${names}" ${make_arguments}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    BYPRODUCTS ${outputs}
    COMMENT "Octave plug-ins ${names} (mkoctfile --mex)"
    VERBATIM)
endfunction()

# A plug-in for Octave: <name>.mex beside its help file <name>.m, built
# by add_octave_plugins once every plug-in is known. Also recorded for the
# Octave package, which builds it where it is installed.
function(add_octave_plugin name kernel_dir entry_source help_file)
  add_octave_package_plugin(${name} ${kernel_dir} ${entry_source} ${help_file})
endfunction()

# The target octave_plugins: every plug-in add_octave_plugin recorded.
function(add_octave_plugins)
  if(NOT POOLING_OCTAVE_FOUND)
    return()
  endif()
  get_property(names GLOBAL PROPERTY POOLING_PACKAGE_PLUGINS)
  set(plugins)
  set(installed_plugins)
  set(installed_help)
  foreach(name ${names})
    get_property(plugin GLOBAL PROPERTY POOLING_PACKAGE_${name})
    list(GET plugin 0 kernel_dir)
    list(GET plugin 1 entry_source)
    list(GET plugin 2 help_file)
    file(RELATIVE_PATH kernel_relative ${CMAKE_SOURCE_DIR} ${kernel_dir})
    list(APPEND plugins ${name} ${kernel_relative}/${entry_source} ${kernel_relative}/${help_file})
    list(APPEND installed_plugins ${POOLING_OCTAVE_DIR}/${name}.mex)
    list(APPEND installed_help ${kernel_dir}/${help_file})
  endforeach()
  add_octave_make_target(octave_plugins ${POOLING_OCTAVE_DIR} TRUE ${plugins})
  install(PROGRAMS ${installed_plugins} DESTINATION ${POOLING_OCTAVE_INSTALL_DIR} COMPONENT octave)
  install(FILES ${installed_help} DESTINATION ${POOLING_OCTAVE_INSTALL_DIR} COMPONENT octave)
endfunction()
