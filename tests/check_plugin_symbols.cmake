# Usage: cmake -DNM=nm -DPLUGIN=file [-DSIZE_CALL_SUFFIX=_700] -P check_plugin_symbols.cmake
# NM is the nm of the toolchain that built PLUGIN (in a cross build, the
# cross nm).
# SIZE_CALL_SUFFIX is what the host header appends to the size calls: _700
# for 32-bit sizes, nothing in Octave.
set(allowed_imports
  mexErrMsgTxt mxCreateNumericArray${SIZE_CALL_SUFFIX} mxGetClassID mxGetData
  mxGetDimensions${SIZE_CALL_SUFFIX} mxGetNumberOfDimensions${SIZE_CALL_SUFFIX} mxIsClass
  mxIsComplex mxIsSparse)

# The names nm lists with `nm_option` whose lines match `pattern` (one
# capture group: the name), sorted.
function(dynamic_symbols nm_option pattern out)
  execute_process(COMMAND ${NM} -D ${nm_option} ${PLUGIN} OUTPUT_VARIABLE listing)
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

dynamic_symbols(--defined-only " [TDBRVWiu] ([^ ]+)$" exports)
if(NOT exports STREQUAL "mexFunction")
  message(FATAL_ERROR "${PLUGIN} exports [${exports}], not mexFunction alone")
endif()

dynamic_symbols(--undefined-only " U (mx[A-Za-z0-9_]+|mex[A-Za-z0-9_]+)" host_imports)
list(SORT allowed_imports)
if(NOT host_imports STREQUAL allowed_imports)
  message(FATAL_ERROR "${PLUGIN} imports [${host_imports}] from the host, expected [${allowed_imports}]")
endif()
message(STATUS "${PLUGIN}: exports mexFunction, imports ${host_imports}")
