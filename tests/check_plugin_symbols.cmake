# Usage: cmake -DNM=nm -DPLUGIN=file [-DSIZE_CALL_SUFFIX=_700] [-DEMPTY_PLUGIN=file]
#              [-DOBJDUMP=objdump -DNEEDED=libmx.so;libmex.so] -P check_plugin_symbols.cmake
# NM is the nm of the toolchain that built PLUGIN (in a cross build, the
# cross nm).
# SIZE_CALL_SUFFIX is what the host header appends to the size calls: _700
# for 32-bit sizes, nothing in Octave.
# EMPTY_PLUGIN: a plug-in with an empty mexFunction, built by the host's
# own tool (Octave's mkoctfile), which may put symbols of its own into
# every plug-in; PLUGIN must then export those too, and mexFunction, and
# nothing else. Without it, mexFunction alone.
# NEEDED: the libraries PLUGIN must need, exactly (read with OBJDUMP), and
# no symbol version of any library (no GLIBC_2.x, GLIBCXX_3.4.x), so that
# it loads on a Linux of any age: what a plug-in delivered built needs.
set(allowed_imports
  mexErrMsgTxt mxCreateNumericArray${SIZE_CALL_SUFFIX} mxGetClassID mxGetData
  mxGetDimensions${SIZE_CALL_SUFFIX} mxGetNumberOfDimensions${SIZE_CALL_SUFFIX} mxIsClass
  mxIsComplex mxIsSparse)

# The names a command lists: capture group 1 of each line of its output
# that matches `pattern`, sorted.
function(listed_names out pattern)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "`${command}` failed")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names)
  foreach(line ${lines})
    if(line MATCHES "${pattern}")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

set(export_pattern " [TDBRVWiu] ([^ ]+)$")
listed_names(exports "${export_pattern}" ${NM} -D --defined-only ${PLUGIN})
set(expected_exports mexFunction)
set(expected_what "mexFunction alone")
if(EMPTY_PLUGIN)
  listed_names(host_tool_exports "${export_pattern}" ${NM} -D --defined-only ${EMPTY_PLUGIN})
  list(APPEND expected_exports ${host_tool_exports})
  list(REMOVE_DUPLICATES expected_exports)
  list(SORT expected_exports)
  set(expected_what "mexFunction and what the host's tool puts into an empty plug-in [${expected_exports}]")
endif()
if(NOT exports STREQUAL expected_exports)
  message(FATAL_ERROR "${PLUGIN} exports [${exports}], not ${expected_what}")
endif()

listed_names(host_imports " U (mx[A-Za-z0-9_]+|mex[A-Za-z0-9_]+)" ${NM} -D --undefined-only ${PLUGIN})
list(SORT allowed_imports)
if(NOT host_imports STREQUAL allowed_imports)
  message(FATAL_ERROR "${PLUGIN} imports [${host_imports}] from the host, expected [${allowed_imports}]")
endif()

if(NEEDED)
  listed_names(needed "^ +NEEDED +([^ ]+)$" ${OBJDUMP} -p ${PLUGIN})
  list(SORT NEEDED)
  if(NOT needed STREQUAL NEEDED)
    message(FATAL_ERROR "${PLUGIN} needs [${needed}], expected [${NEEDED}]")
  endif()
  # objdump's "Version References:", a line per library asked for versions.
  listed_names(versioned "^ +required from ([^ ]+):$" ${OBJDUMP} -p ${PLUGIN})
  if(versioned)
    message(FATAL_ERROR "${PLUGIN} asks for symbol versions of [${versioned}]")
  endif()
  set(needed_what "; needs ${needed}, no symbol versions")
endif()
message(STATUS "${PLUGIN}: exports ${exports}, imports ${host_imports}${needed_what}")
