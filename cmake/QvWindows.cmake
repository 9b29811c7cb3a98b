# Dependencies of the Windows build (cmake/mingw-w64.cmake). Only part of the project builds for Windows
# so far; src/ and tests/ pick those folders.

# Header-only libraries of the host, copied into a folder of their own: /usr/include must stay off the
# cross compiler's path.
set(QV_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(COPY /usr/include/fmt DESTINATION ${QV_HOST_HEADERS})
add_library(qv_fmt_headers INTERFACE)
target_include_directories(qv_fmt_headers SYSTEM INTERFACE ${QV_HOST_HEADERS})
target_compile_definitions(qv_fmt_headers INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS qv_fmt_headers)

if(QV_BUILD_TESTS)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # The Windows tests use no mocks: GoogleMock is not built (a quarter of the build's time).
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
