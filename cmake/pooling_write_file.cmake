# pooling_write_file(path content): writes content to path as it is, and
# only when it differs from what the file holds, so that what includes a
# generated file is not rebuilt on every configure. (file(CONFIGURE) would
# do this from CMake 3.18, but it also expands ${...} and @...@ in the
# content, and CMake 3.18 refuses content with a "<" in it.)
function(pooling_write_file path content)
  if(EXISTS "${path}")
    file(READ "${path}" current)
    if(current STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
