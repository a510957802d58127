# Cross-compiling for 64-bit ARM Linux (arm64 Debian, 64-bit Raspberry Pi OS)
# with Debian's g++-aarch64-linux-gnu against an arm64 Debian root, the
# sysroot that scripts/arm64.sh makes: LOGO_ARM64_SYSROOT, from the cache
# or the environment, by default /var/cache/logo-arm64/sysroot. Used by the
# arm64 preset. Programs built here run on this machine through
# qemu-aarch64-static with the sysroot as their root (the tests' emulator).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT LOGO_ARM64_SYSROOT)
  if(DEFINED ENV{LOGO_ARM64_SYSROOT})
    set(LOGO_ARM64_SYSROOT $ENV{LOGO_ARM64_SYSROOT})
  else()
    set(LOGO_ARM64_SYSROOT /var/cache/logo-arm64/sysroot)
  endif()
endif()
if(NOT EXISTS ${LOGO_ARM64_SYSROOT}/usr/include/GL/glut.h)
  message(FATAL_ERROR "no arm64 sysroot at ${LOGO_ARM64_SYSROOT}: scripts/arm64.sh makes one")
endif()
set(CMAKE_SYSROOT ${LOGO_ARM64_SYSROOT})
# try_compile projects read this file again and need the same root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOGO_ARM64_SYSROOT)
set(CMAKE_FIND_ROOT_PATH ${LOGO_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files alone, never the host's.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${LOGO_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${LOGO_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${LOGO_ARM64_SYSROOT})
# dpkg-buildflags gives the hardening flags of the architecture built for.
set(ENV{DEB_HOST_ARCH} arm64)

# What runs a built program here: the build's own steps (the icons, the unit
# tests' listing) and ctest. Without binfmt registration the emulator is named.
# Mesa's llvmpipe crashes under this qemu once it draws, softpipe does not:
# the emulated programs get softpipe (docs/portability.md).
find_program(LOGO_QEMU_AARCH64 qemu-aarch64-static)
if(LOGO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LOGO_QEMU_AARCH64} -L ${LOGO_ARM64_SYSROOT}
      -E GALLIUM_DRIVER=softpipe)
endif()
