# Cross-build for 64-bit ARM with Debian's cross compiler and the arm64 libraries of multiarch
# (/usr/lib/aarch64-linux-gnu). Programs run on the build machine through qemu user emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The emulator loads the arm64 C library of multiarch (/lib/aarch64-linux-gnu). Not -L
# /usr/aarch64-linux-gnu: the cross compiler's own copy can be an older release than the arm64
# libc6, and its loader with the newer libc hangs threaded programs.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
# Libraries and headers of the target; programs (protoc) of the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
