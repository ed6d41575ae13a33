# Debian package of the desktop program: `cpack` in the build folder (or the `package` target)
# writes quorvel-desktop_<version>_<arch>.deb.
set(QUORVEL_ICON_NAME com.quorvel.desktop)
install(TARGETS quorvel RUNTIME DESTINATION bin COMPONENT desktop)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.png
        DESTINATION share/icons/hicolor/32x32/apps RENAME ${QUORVEL_ICON_NAME}.png
        COMPONENT desktop)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/128x128.png
        DESTINATION share/icons/hicolor/128x128/apps RENAME ${QUORVEL_ICON_NAME}.png
        COMPONENT desktop)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/128x128@2x.png
        DESTINATION share/icons/hicolor/256x256/apps RENAME ${QUORVEL_ICON_NAME}.png
        COMPONENT desktop)
# The desktop entry registers the program as the handler of quorvel:// links.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/com.quorvel.desktop.desktop
        DESTINATION share/applications COMPONENT desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvel Desktop")
set(CPACK_PACKAGE_CONTACT "Quorvel <desktop@quorvel.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the desktop program goes into this package, whatever else the project installs.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desktop)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME quorvel-desktop)
set(CPACK_DEBIAN_DESKTOP_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Emoji in the interface (reactions, messages) need a colour emoji font.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
