# Usage: cmake -DSOURCE=dir -DDESTINATION=dir [-DLEAVE_OUT=path] -P copy_build_mex_tree.cmake
# Copies what build_mex.m builds from (itself, the list of plug-ins, the
# package's Makefile, the core, the front end and the commands' folders)
# from the source tree SOURCE to a fresh DESTINATION, leaving out the file
# LEAVE_OUT (relative to the tree).
foreach(variable SOURCE DESTINATION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "copy_build_mex_tree.cmake: ${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}/package/src")
# The commands' folders, as plugins.list names them.
file(STRINGS "${SOURCE}/plugins.list" rows REGEX "^[A-Za-z]")
set(folders)
foreach(row ${rows})
  string(REGEX REPLACE "^[^ ]+ +([^ ]+) .*" "${SOURCE}/\\1" folder "${row}")
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)
file(COPY "${SOURCE}/build_mex.m" "${SOURCE}/plugins.list" "${SOURCE}/core" "${SOURCE}/front" ${folders}
  DESTINATION "${DESTINATION}")
file(COPY "${SOURCE}/package/src/Makefile" DESTINATION "${DESTINATION}/package/src")
if(LEAVE_OUT)
  if(NOT EXISTS "${DESTINATION}/${LEAVE_OUT}")
    message(FATAL_ERROR "copy_build_mex_tree.cmake: ${LEAVE_OUT} is not in the copy")
  endif()
  file(REMOVE "${DESTINATION}/${LEAVE_OUT}")
endif()
