# A 32-bit target: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux-gnu.cmake
set(VELTIS_TRIPLET i686-linux-gnu)
# The x86-64 kernel runs 32-bit x86 programs itself: no emulator.
set(VELTIS_MULTIARCH i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
