# Dependencies of the Windows build (cmake/mingw-w64.cmake): every layer below the window.

# The version block of the programs is a resource.
enable_language(RC)
# No ISA-L for Windows: inflate and CRC-32 come from zlib.
set(QV_WITH_ISAL OFF CACHE BOOL "Use ISA-L for inflate and CRC-32 (zlib otherwise)" FORCE)

# Header-only libraries of the host, copied into a folder of their own: /usr/include must stay off the
# cross compiler's path.
set(QV_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(COPY /usr/include/fmt /usr/include/CLI DESTINATION ${QV_HOST_HEADERS})
file(COPY /usr/include/SimpleIni.h DESTINATION ${QV_HOST_HEADERS})
add_library(qv_fmt_headers INTERFACE)
target_include_directories(qv_fmt_headers SYSTEM INTERFACE ${QV_HOST_HEADERS})
target_compile_definitions(qv_fmt_headers INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS qv_fmt_headers)
add_library(qv_cli11_headers INTERFACE)
target_include_directories(qv_cli11_headers SYSTEM INTERFACE ${QV_HOST_HEADERS})
add_library(CLI11::CLI11 ALIAS qv_cli11_headers)
set(SIMPLEINI_INCLUDE_DIR ${QV_HOST_HEADERS})

# zlib of the mingw tree (libz-mingw-w64-dev), linked statically.
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

if(QV_BUILD_TESTS)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # The Windows tests use no mocks: GoogleMock is not built (a quarter of the build's time).
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
