# Toolchain of the portable preset: the host's compiler and tools, with the C
# library, its headers and the kernel headers of the sysroot that
# scripts/sysroot makes (the oldest glibc that Debian's archive serves). The
# binary then needs no glibc newer than the sysroot's.
if(NOT TARNWICK_SYSROOT)
  get_filename_component(TARNWICK_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/sysroot/bullseye" ABSOLUTE)
endif()
if(NOT EXISTS "${TARNWICK_SYSROOT}/.packages")
  message(FATAL_ERROR "no sysroot in ${TARNWICK_SYSROOT}: run scripts/sysroot")
endif()
set(CMAKE_SYSROOT "${TARNWICK_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_SYSROOT)

# Debian's GCC looks in its own multiarch directories, where the host's C
# library is, before the sysroot's: -B (start files) and -L (libraries) put
# the sysroot first.
set(_sysroot_libraries "-B${TARNWICK_SYSROOT}/usr/lib/x86_64-linux-gnu")
foreach(_directory usr/lib/x86_64-linux-gnu lib/x86_64-linux-gnu)
  string(APPEND _sysroot_libraries " -L${TARNWICK_SYSROOT}/${_directory}")
endforeach()
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "${_sysroot_libraries}")
endforeach()

# The tools run here: ar and the rest come from the host, never the sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
