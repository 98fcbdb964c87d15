# Checked builds. POOLING_SANITIZE builds everything, plug-ins and tests,
# with AddressSanitizer and UndefinedBehaviorSanitizer; any finding ends
# the process with an error. POOLING_FUZZ (clang only) adds libFuzzer's
# coverage to the plug-ins and builds pooling_fuzzer; it implies
# POOLING_SANITIZE.
option(POOLING_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(POOLING_FUZZ "Build pooling_fuzzer with libFuzzer (clang); implies POOLING_SANITIZE" OFF)

if(POOLING_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "POOLING_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(POOLING_SANITIZE ON CACHE BOOL "" FORCE)
endif()

if(POOLING_SANITIZE)
  # gcc leaves float-cast-overflow out of "undefined"; it guards every
  # conversion of a pool size to int32.
  set(POOLING_SANITIZER_FLAGS
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${POOLING_SANITIZER_FLAGS} -g)
  add_link_options(${POOLING_SANITIZER_FLAGS})
endif()
