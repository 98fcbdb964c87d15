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
file(COPY ${generated}/inst/Contents.m DESTINATION ${package}/inst)
file(COPY ${source_root}/NEWS DESTINATION ${package})
configure_file(${source_root}/LICENSE ${package}/COPYING COPYONLY)

# Every member's time is the release date at noon UTC, the time of the
# Debian changelog too, or SOURCE_DATE_EPOCH when the environment sets it.
include(${CMAKE_CURRENT_LIST_DIR}/pooling_archive.cmake)
pooling_archive_time(${release_date} mtime)
pooling_pack_tar_gz(${OUT_DIR} ${stem} ${mtime} "${gnu_tar}" "${gzip}")
