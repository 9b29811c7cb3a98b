# Packages made by CPack from the install rules:
#   Linux:   qvrestore_<version>_amd64.deb (cpack -G DEB, or the target `package`)
#   Windows: qvrestore-<version>-windows-x64.zip (the Windows build's target `package`)
# The version is the project's (CMakeLists.txt) and nothing else.

# The programs: bin/ on Linux, the archive's top folder on Windows (the catalogs beside them there).
if(WIN32)
  set(qv_bin_dir .)
else()
  set(qv_bin_dir bin)
endif()
foreach(program qvrestore qvrestore-cli qvterminate)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${qv_bin_dir})
  endif()
endforeach()
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/qvrestore-cli DESTINATION share/bash-completion/completions)
  if(TARGET qvrestore)
    string(TIMESTAMP QV_RELEASE_DATE "%Y-%m-%d" UTC)
    configure_file(${PROJECT_SOURCE_DIR}/desktop/org.qvrestore.qvrestore.metainfo.xml
                   ${CMAKE_BINARY_DIR}/package/org.qvrestore.qvrestore.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/package/org.qvrestore.qvrestore.metainfo.xml DESTINATION share/metainfo)
  endif()
endif()

set(CPACK_PACKAGE_NAME qvrestore)
set(CPACK_PACKAGE_VENDOR "QvRestore developers")
set(CPACK_PACKAGE_CONTACT "QvRestore developers <maintainers@users.noreply.c-seed-a779e392.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore files from Quorvel backups")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qvrestore-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The short README says what each program of this build does.
  set(QV_WINDOWS_PROGRAMS "")
  foreach(program qvrestore-cli qvterminate)
    if(TARGET ${program})
      file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/programs-${program}.txt text)
      string(APPEND QV_WINDOWS_PROGRAMS "${text}")
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Dependencies from the shared libraries the programs link (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What the programs load at run time rather than link, so dpkg-shlibdeps cannot see it: the window's
  # SVG icons (the toolkit's image plugin) and the toolkit's own German and French texts; unzip lets
  # the completion list the members of an archive.
  if(TARGET qvrestore)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, qt6-translations-l10n")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "unzip")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The long description below the summary line; CPack indents it and marks the empty line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
QvRestore gets files back from the backups of the Quorvel backup program:
plain copies, gzip-compressed (.gz), encrypted (.enc), compressed and
encrypted (.gze) files and zip archives, AES-encrypted members and zip64
included. It restores single files, whole backup folders, or the newest
copy of every file of scheduled backups as of a day, with their times and
attributes, and never leaves a partly written file behind.

The package holds the desktop program qvrestore, the command line
qvrestore-cli (with bash completion) and qvterminate, which ends a running
backup program. German and French translations are included.]=])

  # What a Debian package carries beside the programs: the copyright and a changelog, compressed.
  string(TIMESTAMP qv_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(qv_doc ${CMAKE_BINARY_DIR}/package/doc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${qv_doc}/changelog @ONLY)
  find_program(QV_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${qv_doc}/changelog.gz
    COMMAND ${QV_GZIP} -9nf -k ${qv_doc}/changelog
    DEPENDS ${qv_doc}/changelog VERBATIM)
  add_custom_target(qv_package_doc ALL DEPENDS ${qv_doc}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${qv_doc}/changelog.gz
          DESTINATION share/doc/qvrestore)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides DESTINATION share/lintian/overrides
          RENAME qvrestore)
endif()

include(CPack)
