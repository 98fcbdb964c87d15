# cmake -DMANIFEST=<manifest.cmake> -DOUT_DIR=<dir> -P assemble_octave_package.cmake
# Lays out <stem>/ in OUT_DIR from the files the manifest names and packs
# it as <stem>.tar.gz: one top folder, as pkg install requires.
include(${MANIFEST})

set(package ${OUT_DIR}/${stem})
file(REMOVE_RECURSE ${package})
file(MAKE_DIRECTORY ${package}/src)
foreach(file ${files})
  file(RELATIVE_PATH relative ${source_root} ${file})
  get_filename_component(folder ${package}/src/${relative} DIRECTORY)
  file(COPY ${file} DESTINATION ${folder})
endforeach()
file(COPY ${generated}/DESCRIPTION ${generated}/CITATION ${generated}/INDEX DESTINATION ${package})
file(COPY ${generated}/src/plugins.mk ${source_root}/package/src/Makefile DESTINATION ${package}/src)
file(COPY ${source_root}/NEWS DESTINATION ${package})
configure_file(${source_root}/LICENSE ${package}/COPYING COPYONLY)

# Every member's time is the release date at noon UTC, the time of the
# Debian changelog too, or SOURCE_DATE_EPOCH when the environment sets it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not seconds since 1970")
  endif()
  set(mtime "@$ENV{SOURCE_DATE_EPOCH}")
else()
  set(mtime "${release_date} 12:00:00 UTC")
endif()
if(gnu_tar)
  # Sorted names, owner and group 0 without names, modes as a umask of 022
  # gives them (executable where the source is), and no time or name in
  # the gzip header.
  execute_process(
    COMMAND ${gnu_tar} --create --file=- --format=ustar --sort=name --mtime=${mtime}
            --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX ${stem}
    COMMAND ${gzip} -n -9
    WORKING_DIRECTORY ${OUT_DIR} OUTPUT_FILE ${OUT_DIR}/${stem}.tar.gz
    RESULTS_VARIABLE statuses)
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${stem}.tar.gz --mtime=${mtime} ${stem}
    WORKING_DIRECTORY ${OUT_DIR} RESULTS_VARIABLE statuses)
endif()
if(NOT statuses MATCHES "^0(;0)*$")
  file(REMOVE ${OUT_DIR}/${stem}.tar.gz)
  message(FATAL_ERROR "could not pack ${package} (exit statuses ${statuses})")
endif()
