# Usage: cmake -DOBJDUMP=objdump -DPLUGIN=file.mexw64 -P check_pe_plugin_symbols.cmake
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
# A Windows plug-in exports mexFunction alone, imports from the host DLLs
# exactly the calls it is allowed (with 32-bit sizes), and needs no DLL
# but the host's, KERNEL32 and the C runtime: it is all a user copies.
set(allowed_host_imports
  mexErrMsgTxt mxCreateNumericArray_700 mxGetClassID mxGetData mxGetDimensions_700
  mxGetNumberOfDimensions_700 mxIsClass mxIsComplex mxIsSparse)
set(host_dlls libmx.dll libmex.dll)
# msvcrt for mingw's classic runtime; the UCRT forms for a UCRT toolchain.
set(system_dll_pattern "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")

execute_process(COMMAND ${OBJDUMP} -p ${PLUGIN} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "`${OBJDUMP} -p ${PLUGIN}` failed")
endif()

# Exports: the lines "[   0] name" under the name pointer table.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([ \t]+\\[ *[0-9]+\\] [^\n]+\n)*"
  export_table "${listing}")
string(REGEX MATCHALL "\n[ \t]+\\[ *[0-9]+\\] [^\n]+" export_lines "${export_table}")
set(exports)
foreach(line ${export_lines})
  string(REGEX REPLACE "^\n[ \t]+\\[ *[0-9]+\\] " "" name "${line}")
  list(APPEND exports ${name})
endforeach()
if(NOT exports STREQUAL "mexFunction")
  message(FATAL_ERROR "${PLUGIN} exports [${exports}], not mexFunction alone")
endif()

# Imports: a "DLL Name: X" block per DLL, one "vma hint name" line per call.
string(REGEX MATCHALL "DLL Name: [^\n]+\n[^\n]*Member-Name[^\n]*\n([ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^\n]+\n)*"
  import_blocks "${listing}")
set(dlls)
set(host_imports)
foreach(block ${import_blocks})
  string(REGEX MATCH "^DLL Name: ([^\n]+)" _ "${block}")
  string(STRIP "${CMAKE_MATCH_1}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND dlls ${dll})
  if(dll IN_LIST host_dlls)
    string(REGEX MATCHALL "\n[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^\n]+" call_lines "${block}")
    foreach(line ${call_lines})
      string(REGEX REPLACE "^\n[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+" "" name "${line}")
      string(STRIP "${name}" name)
      list(APPEND host_imports ${name})
    endforeach()
  elseif(NOT dll MATCHES "${system_dll_pattern}")
    message(FATAL_ERROR "${PLUGIN} needs ${dll}: only the host DLLs, KERNEL32 and the C runtime may be imported")
  endif()
endforeach()
foreach(dll ${host_dlls})
  if(NOT dll IN_LIST dlls)
    message(FATAL_ERROR "${PLUGIN} does not import ${dll}; it imports [${dlls}]")
  endif()
endforeach()

list(SORT host_imports)
list(SORT allowed_host_imports)
if(NOT host_imports STREQUAL allowed_host_imports)
  message(FATAL_ERROR "${PLUGIN} imports [${host_imports}] from the host, expected [${allowed_host_imports}]")
endif()
message(STATUS "${PLUGIN}: exports mexFunction; imports ${host_imports} from the host; DLLs [${dlls}]")
