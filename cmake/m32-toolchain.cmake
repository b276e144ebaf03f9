# The 32-bit tree: this machine's compilers with -m32 (g++-multilib), its
# 32-bit libraries, and no stand-in host, whose GDAL exists here in 64 bits only.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Kernels without 32-bit emulation (ia32_emulation off, as on this kind of
# machine) run the tests under QEMU's user-mode emulator.
find_program(TESS_QEMU_I386 qemu-i386)
if(TESS_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESS_QEMU_I386})
endif()
