# cmake -DOCTAVE_CLI=<octave-cli> -DDEMO=<scripts/pooling_demo.m> -DPLUGIN_DIR=<dir>
#       -DOUT_DIR=<scratch dir> -DPICTURES_DIR=<docs/images> -P check_demo_pictures.cmake
# Runs the demonstration headless into a scratch folder and checks that it
# writes PNG files, and the same ones the README shows from PICTURES_DIR,
# so that every picture there is one the script makes. Pixels are not
# compared: they are gnuplot's and vary with its version.
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${OCTAVE_CLI} -q -f --no-history ${DEMO} ${PLUGIN_DIR} ${OUT_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DEMO} exited with ${status}:\n${output}\n${errors}")
endif()
if(errors MATCHES "warning|error")
  message(FATAL_ERROR "${DEMO} warned:\n${errors}")
endif()
file(GLOB written RELATIVE ${OUT_DIR} ${OUT_DIR}/*)
file(GLOB shown RELATIVE ${PICTURES_DIR} ${PICTURES_DIR}/*.png)
list(SORT written)
list(SORT shown)
if(NOT written STREQUAL shown)
  message(FATAL_ERROR "${DEMO} wrote \"${written}\"; ${PICTURES_DIR} holds \"${shown}\"")
endif()
foreach(picture ${written})
  file(READ ${OUT_DIR}/${picture} signature LIMIT 8 HEX)
  file(SIZE ${OUT_DIR}/${picture} bytes)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR bytes LESS 1000)
    message(FATAL_ERROR "${OUT_DIR}/${picture} is not a PNG picture (${bytes} bytes)")
  endif()
endforeach()
message(STATUS "${DEMO} wrote ${written}")
