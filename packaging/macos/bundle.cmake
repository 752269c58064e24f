# What the macOS bundle says of the application. CMake reads these variables
# into Info.plist.in for every bundle made in the including directory.
set(TARNWICKET_BUNDLE_EXECUTABLE "Tarnwicket Preview")
set(MACOSX_BUNDLE_BUNDLE_NAME "Tarnwicket Preview")
set(MACOSX_BUNDLE_GUI_IDENTIFIER pro.tarnwicket.desktop.preview)
set(MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})
set(MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION})
set(MACOSX_BUNDLE_ICON_FILE icon.icns)
