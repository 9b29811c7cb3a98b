# Shared build rules: warnings and sanitizers for our own code, one library per source folder,
# one test binary per subsystem with its CTest label, and message catalogs beside the binaries.

set(QV_WARNINGS -Wall -Wextra)
# Errors in the project's own builds only: a user's build with another compiler still succeeds.
if(QV_WERROR)
  list(APPEND QV_WARNINGS -Werror)
endif()
# GCC 12 at -O3 reports a false -Wrestrict inside std::string concatenation (libstdc++ char_traits).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QV_WARNINGS -Wno-restrict)
endif()

function(qv_apply_flags target)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  if(QV_SANITIZE AND NOT WIN32)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Sources of a folder: every .cpp, less the files of other platforms (Name_win32.cpp on Linux, Name_posix.cpp on Windows).
function(qv_folder_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# qv_library(core DEPENDS ...): the static library qv_<name> from src/<name>.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  qv_folder_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(qv_${name} STATIC ${srcs})
  target_include_directories(qv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC ${ARG_DEPENDS})
  qv_apply_flags(qv_${name})
endfunction()

# qv_tests(core DEPENDS qv_core [SOURCES a.cpp ...]): tests/<name>/*.cpp of this platform (or the SOURCES
# given) as one binary, labelled <name> in CTest. In the Windows build the binary runs under the toolchain's emulator
# (wine) and has no GoogleMock.
function(qv_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES;PROPERTIES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
  else()
    qv_folder_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(qv_${name}_tests ${srcs})
  if(WIN32)
    target_link_libraries(qv_${name}_tests PRIVATE ${ARG_DEPENDS} qv_testsupport GTest::gtest_main)
    # Listed at test time, so building needs no wine.
    set(discovery DISCOVERY_MODE PRE_TEST)
  else()
    target_link_libraries(qv_${name}_tests PRIVATE ${ARG_DEPENDS} qv_testsupport GTest::gtest_main GTest::gmock)
    set(discovery)
  endif()
  qv_embed_version(qv_${name}_tests)
  qv_apply_flags(qv_${name}_tests)
  add_dependencies(qv_${name}_tests qv_catalogs)
  gtest_discover_tests(qv_${name}_tests
    PROPERTIES LABELS ${name} ${ARG_PROPERTIES}
    ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60
    ${discovery})
endfunction()

# The version record embedded in every executable (read back by ReadVersionInfo).
function(qv_embed_version target)
  # The Windows build has no version record yet.
  if(TARGET qv_version_record)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:qv_version_record>)
  endif()
endfunction()

# qv_executable(qvrestore-cli SOURCES ... DEPENDS ...)
function(qv_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  qv_apply_flags(${name})
  qv_embed_version(${name})
  add_dependencies(${name} qv_catalogs)
  if(NOT WIN32)
    # Relocations resolved and made read-only at start, as Debian builds its programs.
    target_link_options(${name} PRIVATE -Wl,-z,relro,-z,now)
  endif()
endfunction()
