# The disk image a Mac user downloads (`cmake --build --preset macos-release`,
# or the tarnwicket-disk-image target of any build on a Mac): the bundle,
# signed with the hardened runtime and entitlements.plist, and a link to
# /Applications.
set(TARNWICKET_CODESIGN_IDENTITY "-" CACHE STRING
    "The identity the shipped bundle and disk image are signed with: a Developer ID Application certificate's name or SHA-1 in the keychain, or - to sign ad hoc")
set(disk_image ${PROJECT_BINARY_DIR}/Tarnwicket-Preview-${PROJECT_VERSION}.dmg)
add_custom_command(
  OUTPUT ${disk_image}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/disk-image.sh $<TARGET_BUNDLE_DIR:tarnwicket-desktop>
          ${CMAKE_CURRENT_LIST_DIR}/entitlements.plist ${TARNWICKET_CODESIGN_IDENTITY} ${disk_image}
  # The bundle's resources too: a new icon or Info.plist relinks nothing.
  DEPENDS tarnwicket-desktop ${PROJECT_SOURCE_DIR}/icons/icon.icns ${CMAKE_CURRENT_LIST_DIR}/Info.plist.in
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
          ${CMAKE_CURRENT_LIST_DIR}/disk-image.sh ${CMAKE_CURRENT_LIST_DIR}/hdiutil-retry.sh
          ${CMAKE_CURRENT_LIST_DIR}/entitlements.plist
  COMMENT "Signing the bundle and packing it into ${disk_image}"
  VERBATIM)
add_custom_target(tarnwicket-disk-image DEPENDS ${disk_image})
