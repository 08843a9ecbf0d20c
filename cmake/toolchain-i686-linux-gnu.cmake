# A 32-bit target: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux-gnu.cmake
set(VELTIS_TRIPLET i686-linux-gnu)
set(VELTIS_QEMU i386)
set(VELTIS_MULTIARCH i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
