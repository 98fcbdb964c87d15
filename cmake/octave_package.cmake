# The Octave package pooling-<version>.tar.gz, assembled at build time from
# the project's own sources and help files: the plug-ins registered with
# add_octave_plugin, the front end, DESCRIPTION, CITATION, COPYING
# (LICENSE), NEWS, INDEX (its commands those of the plug-ins),
# inst/Contents.m (POOLING_CONTENTS_FILE, which the MATLAB archives carry
# too) and src/Makefile. Written to POOLING_PACKAGE_DIR
# by the target octave_package (part of the default build whenever Octave
# is found), together with the debian/ folder scripts/package.sh builds
# the .deb with.

set(POOLING_PACKAGE_NAME pooling)
# What DESCRIPTION's Title and the first line of Contents.m say.
set(POOLING_PACKAGE_TITLE "Max and mean pooling of image stacks")
# The oldest Octave the package has been tested with: its Depends.
set(POOLING_OCTAVE_TESTED_VERSION 6.2.0)
set(POOLING_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(POOLING_PACKAGE_STEM ${POOLING_PACKAGE_NAME}-${PROJECT_VERSION})
set(POOLING_PACKAGE_TARBALL ${POOLING_PACKAGE_DIR}/${POOLING_PACKAGE_STEM}.tar.gz)
set(POOLING_CONTENTS_FILE ${CMAKE_BINARY_DIR}/octave_package_files/inst/Contents.m)

# Writes Contents.m, what `help FOLDER` shows in MATLAB and Octave for a
# folder holding the commands (the package's, a MATLAB archive's): the
# title, the version and release date as MATLAB's `ver` reads them, and a
# line per command with the first line of its help file, each given as
# NAME HELP_FILE.
function(pooling_write_contents file)
  set(names)
  set(width 0)
  while(ARGN)
    list(POP_FRONT ARGN name help_file)
    list(APPEND names ${name})
    file(STRINGS ${help_file} h1 REGEX "^%${name} " LIMIT_COUNT 1)
    if(NOT h1)
      message(FATAL_ERROR "${help_file}: no first help line \"%${name}  ...\"")
    endif()
    string(REGEX REPLACE "^%${name} +" "" h1_${name} "${h1}")
    string(LENGTH ${name} length)
    if(length GREATER width)
      set(width ${length})
    endif()
  endwhile()
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${POOLING_RELEASE_DATE}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR month "${CMAKE_MATCH_2} - 1")
  list(GET months ${month} month)
  set(text "% ${POOLING_PACKAGE_TITLE}\n% Version ${PROJECT_VERSION} ${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1}\n%\n")
  foreach(name ${names})
    string(LENGTH ${name} length)
    math(EXPR padding "${width} - ${length}")
    string(REPEAT " " ${padding} spaces)
    string(APPEND text "%   ${name}${spaces} - ${h1_${name}}\n")
  endforeach()
  list(JOIN names ", help " help_names)
  string(APPEND text "%\n% help ${help_names}: inputs, outputs, exact rules and examples.\n")
  pooling_write_file(${file} "${text}")
endfunction()

# Records a plug-in for the package: its command name, kernel folder,
# entry source and help file (called by add_octave_plugin).
function(add_octave_package_plugin name kernel_dir entry_source help_file)
  set_property(GLOBAL APPEND PROPERTY POOLING_PACKAGE_PLUGINS ${name})
  set_property(GLOBAL PROPERTY POOLING_PACKAGE_${name} ${kernel_dir} ${entry_source} ${help_file})
endfunction()

# The same tarball, byte for byte, from any clone at any time: GNU tar
# (Linux, where the package is built) sorts the members and sets their
# times, owners and modes, and gzip -n leaves out its own time and name
# (cmake/pooling_archive.cmake). Without them, as elsewhere, CMake's own
# tar sets only the times. gnu_tar: GNU tar, or empty.
find_program(POOLING_GNU_TAR NAMES gtar tar)
find_program(POOLING_GZIP gzip)
set(gnu_tar "")
if(POOLING_GNU_TAR AND POOLING_GZIP)
  execute_process(COMMAND ${POOLING_GNU_TAR} --version OUTPUT_VARIABLE tar_version ERROR_QUIET)
  if(tar_version MATCHES "GNU tar")
    set(gnu_tar ${POOLING_GNU_TAR})
  endif()
endif()

function(add_octave_package)
  set(source_root ${CMAKE_SOURCE_DIR})
  get_property(plugins GLOBAL PROPERTY POOLING_PACKAGE_PLUGINS)

  # Every file goes to src/ under its path in the source tree.
  file(GLOB front_files CONFIGURE_DEPENDS ${POOLING_FRONT_DIR}/*.h ${POOLING_CORE_DIR}/*.h)
  set(files ${POOLING_FRONT_SOURCES} ${front_files})
  list(JOIN plugins " " plugin_names)
  set(contents_plugins)
  set(make_lists "# Written by the build that made this package.\nPLUGINS := ${plugin_names}\nFRONT_SOURCES := ${POOLING_FRONT_RELATIVE_SOURCES}")
  foreach(name ${plugins})
    get_property(plugin GLOBAL PROPERTY POOLING_PACKAGE_${name})
    list(GET plugin 0 kernel_dir)
    list(GET plugin 1 entry_source)
    list(GET plugin 2 help_file)
    file(GLOB kernel_headers CONFIGURE_DEPENDS ${kernel_dir}/*.h)
    list(APPEND files ${kernel_dir}/${entry_source} ${kernel_dir}/${help_file} ${kernel_headers})
    list(APPEND contents_plugins ${name} ${kernel_dir}/${help_file})
    file(RELATIVE_PATH kernel_relative ${source_root} ${kernel_dir})
    string(APPEND make_lists "\n${name}_SOURCES := ${kernel_relative}/${entry_source}"
                             "\n${name}_HELP := ${kernel_relative}/${help_file}")
  endforeach()

  # What does not change with the sources is written at configure time.
  set(generated ${CMAKE_BINARY_DIR}/octave_package_files)
  configure_file(${source_root}/package/DESCRIPTION.in ${generated}/DESCRIPTION @ONLY)
  # CITATION, what `citation pooling` prints, takes the release's year.
  string(SUBSTRING ${POOLING_RELEASE_DATE} 0 4 POOLING_RELEASE_YEAR)
  configure_file(${source_root}/package/CITATION.in ${generated}/CITATION @ONLY)
  # INDEX, the commands `pkg describe` lists: every plug-in's.
  list(TRANSFORM plugins PREPEND " " OUTPUT_VARIABLE index_commands)
  list(JOIN index_commands "\n" POOLING_INDEX_COMMANDS)
  configure_file(${source_root}/package/INDEX.in ${generated}/INDEX @ONLY)
  pooling_write_contents(${POOLING_CONTENTS_FILE} ${contents_plugins})
  file(WRITE ${generated}/src/plugins.mk.new "${make_lists}\n")
  configure_file(${generated}/src/plugins.mk.new ${generated}/src/plugins.mk COPYONLY)
  # The commands whose help files debian/check.m tests.
  list(TRANSFORM plugins PREPEND "\"" OUTPUT_VARIABLE quoted)
  list(TRANSFORM quoted APPEND "\"")
  list(JOIN quoted ", " POOLING_PACKAGE_COMMAND_LIST)
  foreach(debian_file control copyright rules source/format check.m)
    configure_file(${source_root}/package/debian/${debian_file}
      ${POOLING_PACKAGE_DIR}/debian/${debian_file} @ONLY)
  endforeach()
  if(NOT gnu_tar)
    message(STATUS "Octave package: no GNU tar and gzip, so the tarball's bytes vary with "
      "the folder and user it is built by")
  endif()
  # Rewritten only when it changes, so configuring alone repacks nothing.
  set(manifest ${generated}/manifest.cmake)
  file(WRITE ${manifest}.new
    "set(source_root \"${source_root}\")\n"
    "set(generated \"${generated}\")\n"
    "set(stem \"${POOLING_PACKAGE_STEM}\")\n"
    "set(files \"${files}\")\n"
    "set(release_date \"${POOLING_RELEASE_DATE}\")\n"
    "set(gnu_tar \"${gnu_tar}\")\n"
    "set(gzip \"${POOLING_GZIP}\")\n")
  configure_file(${manifest}.new ${manifest} COPYONLY)

  set(templates ${generated}/DESCRIPTION ${generated}/CITATION ${generated}/INDEX
    ${POOLING_CONTENTS_FILE} ${generated}/src/plugins.mk ${source_root}/package/src/Makefile
    ${source_root}/LICENSE ${source_root}/NEWS)
  add_custom_command(OUTPUT ${POOLING_PACKAGE_TARBALL}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUT_DIR=${POOLING_PACKAGE_DIR}
            -P ${source_root}/cmake/assemble_octave_package.cmake
    DEPENDS ${files} ${templates} ${manifest} ${source_root}/cmake/assemble_octave_package.cmake
    COMMENT "Octave package ${POOLING_PACKAGE_TARBALL}"
    VERBATIM)
  if(POOLING_OCTAVE_FOUND)
    add_custom_target(octave_package ALL DEPENDS ${POOLING_PACKAGE_TARBALL})
  else()
    add_custom_target(octave_package DEPENDS ${POOLING_PACKAGE_TARBALL})
  endif()
endfunction()
