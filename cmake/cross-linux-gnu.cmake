# Shared by the cross toolchain files: Debian's cross compiler for VELTIS_TRIPLET, the
# target's libraries from Debian's packages (libre2-dev:ARCH and, for the tests,
# libgtest-dev:ARCH and libvterm-dev:ARCH), and, for a processor of another kind, its
# programs run by qemu-user through binfmt_misc. The packages are either installed
# (multiarch) or unpacked into the folder VELTIS_TARGET_ROOT, with the target's C library,
# where qemu then finds the loader and the libraries (qemu's -L, or QEMU_LD_PREFIX).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VELTIS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELTIS_TRIPLET}-g++)
# The multiarch folder: the triplet's, but i386-linux-gnu for i686.
if(NOT VELTIS_MULTIARCH)
  set(VELTIS_MULTIARCH ${VELTIS_TRIPLET})
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${VELTIS_MULTIARCH})
# VELTIS_TARGET_ROOT (-D): where the target's packages are unpacked, if they are not
# installed.
set(CMAKE_FIND_ROOT_PATH /usr/${VELTIS_TRIPLET} ${VELTIS_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# The configure checks read this file again, in projects of their own that know no
# VELTIS_TARGET_ROOT, and in the same process: they leave pkg-config's settings alone.
get_property(veltis_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT veltis_in_try_compile)
  set(ENV{PKG_CONFIG_LIBDIR} ${VELTIS_TARGET_ROOT}/usr/lib/${VELTIS_MULTIARCH}/pkgconfig:${VELTIS_TARGET_ROOT}/usr/share/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VELTIS_TARGET_ROOT})
endif()
# A processor this machine's kernel does not run itself (a 32-bit x86 one it does).
if(VELTIS_QEMU)
  if(VELTIS_TARGET_ROOT)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${VELTIS_QEMU} -L ${VELTIS_TARGET_ROOT})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${VELTIS_QEMU})
  endif()
endif()
