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
file(COPY ${generated}/DESCRIPTION DESTINATION ${package})
file(COPY ${generated}/src/plugins.mk ${source_root}/package/src/Makefile DESTINATION ${package}/src)
file(COPY ${source_root}/NEWS ${source_root}/package/INDEX DESTINATION ${package})
configure_file(${source_root}/LICENSE ${package}/COPYING COPYONLY)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${stem}.tar.gz ${stem}
  WORKING_DIRECTORY ${OUT_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not pack ${package}")
endif()
