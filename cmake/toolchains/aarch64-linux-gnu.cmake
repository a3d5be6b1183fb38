# Cross-builds for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 on a 64-bit
# system) on Debian, with crossbuild-essential-arm64 and the :arm64 -dev
# packages of Debian's multiarch (scripts/deps arm64 installs them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")
# The build runs its own programs (the font and icon generators, the tests)
# through qemu; programs those start run through binfmt.
find_program(SKYROAM_QEMU_AARCH64 qemu-aarch64-static)
if(SKYROAM_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SKYROAM_QEMU_AARCH64})
endif()
# Headers are shared by every architecture; libraries, packages' CMake files
# and programs of the host are found as usual.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
