# The archive of prebuilt plug-ins for MATLAB on this build's platform:
# pooling-<version>-matlab-<system>-<processor>, a .zip for Windows and a
# .tar.gz elsewhere, whose one top folder pooling-<version> holds every
# plug-in of plugins.list beside its help file, Contents.m (the Octave
# package's), LICENSE, NEWS and README.txt (package/matlab/README.txt.in).
# Written to POOLING_MATLAB_ARCHIVE_DIR by the target matlab_archive, which
# the default build leaves out; scripts/release.sh makes the Linux and the
# Windows one. Only a build delivered as it is makes one: otherwise the
# target fails and says why.

set(POOLING_MATLAB_ARCHIVE_DIR ${CMAKE_BINARY_DIR}/matlab-archive)

# After add_octave_package(), whose Contents.m and tools it takes.
function(add_matlab_archive)
  string(TOLOWER ${CMAKE_SYSTEM_NAME} system)
  if(system STREQUAL "darwin")
    set(system macos)
  endif()
  string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR} processor)
  if(processor MATCHES "^(amd64|x64)$")
    set(processor x86_64)
  elseif(processor STREQUAL "arm64")
    set(processor aarch64)
  endif()
  set(folder ${POOLING_PACKAGE_NAME}-${PROJECT_VERSION})
  set(stem ${folder}-matlab-${system}-${processor})
  set(refusals)
  if(WIN32)
    set(format zip)
    find_program(POOLING_ZIP zip)
    if(NOT POOLING_ZIP)
      list(APPEND refusals "no zip (Debian: zip)")
    endif()
  else()
    set(format tar.gz)
    if(NOT gnu_tar)
      list(APPEND refusals "no GNU tar and gzip")
    endif()
  endif()
  set(archive ${POOLING_MATLAB_ARCHIVE_DIR}/${stem}.${format})

  # What is delivered: the release build of every level, warnings as errors.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    list(APPEND refusals "the build type is ${CMAKE_BUILD_TYPE}, not Release")
  endif()
  if(NOT POOLING_WARNINGS_AS_ERRORS)
    list(APPEND refusals "POOLING_WARNINGS_AS_ERRORS is OFF")
  endif()
  foreach(option POOLING_TRACE POOLING_SANITIZE)
    if(${option})
      list(APPEND refusals "${option} is ON")
    endif()
  endforeach()
  if(NOT POOLING_PIN_LEVEL STREQUAL "")
    list(APPEND refusals "POOLING_PIN_LEVEL is ${POOLING_PIN_LEVEL}")
  endif()
  if(NOT pooling_built_levels STREQUAL pooling_levels)
    list(JOIN pooling_levels ", " all_levels)
    list(APPEND refusals
      "the build compiles ${pooling_built_level_names}, not every level of the table (${all_levels})")
  endif()

  set(generated ${CMAKE_BINARY_DIR}/matlab_archive_files)
  set(POOLING_ARCHIVE_FOLDER ${folder})
  set(level_names ${pooling_levels})
  list(POP_BACK level_names last_level)
  list(JOIN level_names ", " POOLING_ARCHIVE_LEVELS)
  set(POOLING_ARCHIVE_LEVELS "${POOLING_ARCHIVE_LEVELS} and ${last_level}")
  configure_file(${CMAKE_SOURCE_DIR}/package/matlab/README.txt.in ${generated}/README.txt @ONLY)

  set(plugin_files)
  set(help_files)
  foreach(name ${POOLING_PLUGINS})
    list(APPEND plugin_files $<TARGET_FILE:${name}>)
    list(APPEND help_files
      ${CMAKE_SOURCE_DIR}/${POOLING_PLUGIN_${name}_DIR}/${POOLING_PLUGIN_${name}_HELP})
  endforeach()
  set(documents ${POOLING_CONTENTS_FILE} ${generated}/README.txt ${CMAKE_SOURCE_DIR}/LICENSE
    ${CMAKE_SOURCE_DIR}/NEWS)
  set(manifest ${generated}/manifest.cmake)
  string(CONCAT manifest_text
    "set(refusals \"${refusals}\")\n"
    "set(stem \"${stem}\")\n"
    "set(folder \"${folder}\")\n"
    "set(format \"${format}\")\n"
    "set(files \"${plugin_files};${help_files};${documents}\")\n"
    "set(release_date \"${POOLING_RELEASE_DATE}\")\n"
    "set(gnu_tar \"${gnu_tar}\")\n"
    "set(gzip \"${POOLING_GZIP}\")\n"
    "set(zip_program \"${POOLING_ZIP}\")\n")
  file(GENERATE OUTPUT ${manifest} CONTENT "${manifest_text}")
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUT_DIR=${POOLING_MATLAB_ARCHIVE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/assemble_matlab_archive.cmake
    DEPENDS ${POOLING_PLUGINS} ${help_files} ${documents} ${manifest}
            ${CMAKE_SOURCE_DIR}/cmake/assemble_matlab_archive.cmake
            ${CMAKE_SOURCE_DIR}/cmake/pooling_archive.cmake
    COMMENT "MATLAB archive ${archive}"
    VERBATIM)
  add_custom_target(matlab_archive DEPENDS ${archive})
endfunction()
