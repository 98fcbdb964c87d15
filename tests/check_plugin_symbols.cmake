# Usage: cmake -DNM=nm -DPLUGIN=file [-DSIZE_CALL_SUFFIX=_700] -P check_plugin_symbols.cmake
# SIZE_CALL_SUFFIX is what the host header appends to the size calls: _700
# for 32-bit sizes, nothing in Octave.
set(allowed_imports
  mexErrMsgTxt mxCreateNumericArray${SIZE_CALL_SUFFIX} mxGetClassID mxGetData
  mxGetDimensions${SIZE_CALL_SUFFIX} mxGetNumberOfDimensions${SIZE_CALL_SUFFIX} mxIsClass
  mxIsComplex mxIsSparse)

execute_process(COMMAND ${NM} -D --defined-only ${PLUGIN} OUTPUT_VARIABLE defined)
string(REGEX MATCHALL "[^\n]+" defined_lines "${defined}")
set(exports)
foreach(line ${defined_lines})
  if(line MATCHES " [TDBRVWiu] ([^ ]+)$")
    list(APPEND exports ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT exports STREQUAL "mexFunction")
  message(FATAL_ERROR "${PLUGIN} exports [${exports}], not mexFunction alone")
endif()

execute_process(COMMAND ${NM} -D --undefined-only ${PLUGIN} OUTPUT_VARIABLE undefined)
string(REGEX MATCHALL "[^\n]+" undefined_lines "${undefined}")
set(host_imports)
foreach(line ${undefined_lines})
  if(line MATCHES " U (mx[A-Za-z0-9_]+|mex[A-Za-z0-9_]+)")
    list(APPEND host_imports ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT host_imports)
set(expected ${allowed_imports})
list(SORT expected)
if(NOT host_imports STREQUAL expected)
  message(FATAL_ERROR "${PLUGIN} imports [${host_imports}] from the host, expected [${expected}]")
endif()
message(STATUS "${PLUGIN}: exports mexFunction, imports ${host_imports}")
