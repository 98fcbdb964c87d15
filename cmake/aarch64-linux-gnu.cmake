# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). CTest, and the test discovery at build time,
# run the target's programs under qemu-aarch64 (qemu-user), which takes
# the target's loader and libraries from the cross compiler's sysroot.
#
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(POOLING_TARGET_TRIPLE aarch64-linux-gnu)
set(POOLING_TARGET_SYSROOT /usr/${POOLING_TARGET_TRIPLE})
set(CMAKE_C_COMPILER ${POOLING_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${POOLING_TARGET_TRIPLE}-g++)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH ${POOLING_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(POOLING_QEMU_AARCH64 qemu-aarch64)
if(NOT POOLING_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 not found (Debian: qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${POOLING_QEMU_AARCH64} -L ${POOLING_TARGET_SYSROOT})
