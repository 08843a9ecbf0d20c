# Shared by the cross toolchain files: Debian's cross compiler for VELTIS_TRIPLET, the
# target's libraries from Debian's multiarch packages (libre2-dev:ARCH and, for the
# tests, libgtest-dev:ARCH and libvterm-dev:ARCH), and, for a processor of another kind,
# its programs run by qemu-user through binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VELTIS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELTIS_TRIPLET}-g++)
# The multiarch folder: the triplet's, but i386-linux-gnu for i686.
if(NOT VELTIS_MULTIARCH)
  set(VELTIS_MULTIARCH ${VELTIS_TRIPLET})
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${VELTIS_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH /usr/${VELTIS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VELTIS_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
# A processor this machine's kernel does not run itself (a 32-bit x86 one it does).
if(VELTIS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${VELTIS_QEMU})
endif()
