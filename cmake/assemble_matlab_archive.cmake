# cmake -DMANIFEST=<manifest.cmake> -DOUT_DIR=<dir> -P assemble_matlab_archive.cmake
# Lays out <folder>/ in OUT_DIR with the files the manifest names, side by
# side, and packs it as <stem>.zip or <stem>.tar.gz (cmake/matlab_archive.cmake).
cmake_policy(SET CMP0054 NEW)  # a quoted string in if() is never a variable's name
include(${MANIFEST})
include(${CMAKE_CURRENT_LIST_DIR}/pooling_archive.cmake)

if(refusals)
  string(REPLACE ";" "; " refusals "${refusals}")
  message(FATAL_ERROR "No MATLAB archive from this build: ${refusals}. "
    "scripts/release.sh configures the builds that make them.")
endif()

set(staging ${OUT_DIR}/staging)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging}/${folder})
# Modes as a umask of 022 gives them, whatever the machine's umask, since
# the zip stores them as they are.
execute_process(COMMAND chmod 755 ${staging}/${folder})
file(COPY ${files} DESTINATION ${staging}/${folder}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

pooling_archive_time(${release_date} mtime)
if(format STREQUAL "zip")
  pooling_pack_zip(${staging} ${folder} ${mtime} ${zip_program})
else()
  pooling_pack_tar_gz(${staging} ${folder} ${mtime} "${gnu_tar}" "${gzip}")
endif()
file(RENAME ${staging}/${folder}.${format} ${OUT_DIR}/${stem}.${format})
file(REMOVE_RECURSE ${staging})
