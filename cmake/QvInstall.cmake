# What `cmake --install` lays out below the prefix for the window (the programs and the catalogs are
# installed by QvPackage.cmake and po/CMakeLists.txt):
#   share/applications/qvrestore.desktop                  the desktop entry
#   share/icons/hicolor/scalable/apps/qvrestore.svg       its icon
if(TARGET qvrestore AND NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/qvrestore.desktop DESTINATION share/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/icons/qvrestore.svg DESTINATION share/icons/hicolor/scalable/apps)
endif()
