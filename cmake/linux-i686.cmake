# The pure core and its tests as a 32-bit x86 Linux program (Debian's i686 cross compiler, static):
# the byte-level rules and the threaded deflater on 32-bit pointers and 32-bit size_t, run where
# the machine has no 32-bit x86 of its own through qemu's user-mode emulator (binfmt), without
# Wine in between.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# zlib for i386 comes from Debian's multiarch package (zlib1g-dev:i386), found in the i386 library
# folder of the multiarch layout; the program links statically.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -pthread")
