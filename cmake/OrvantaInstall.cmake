# Desktop integration: `cmake --install` puts the program, its application library, the desktop
# entry, the icons and the D-Bus activation file where a Linux desktop finds them. The application
# id is the D-Bus name (host/linux/single_instance.h) and the desktop file's name.
include(GNUInstallDirs)
set(ORVANTA_APP_ID org.orvanta.Orvanta)

# The icon theme's files, drawn from the date icon's drawing at build time.
add_executable(orvanta_make_app_icons ${PROJECT_SOURCE_DIR}/tools/app_icon/make_app_icons.cpp)
target_link_libraries(orvanta_make_app_icons PRIVATE orvanta_app Qt6::Gui Qt6::Svg)
set(ORVANTA_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${ORVANTA_ICON_DIR}/hicolor/scalable/apps/${ORVANTA_APP_ID}.svg
  COMMAND orvanta_make_app_icons ${ORVANTA_ICON_DIR} ${ORVANTA_APP_ID}
  DEPENDS orvanta_make_app_icons
  COMMENT "Drawing the application icon")
add_custom_target(orvanta_app_icons ALL DEPENDS ${ORVANTA_ICON_DIR}/hicolor/scalable/apps/${ORVANTA_APP_ID}.svg)

# The program, and the application library where it looks for it (../lib/orvanta next to bin/).
install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS App LIBRARY DESTINATION lib/orvanta)
install(DIRECTORY ${ORVANTA_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/${ORVANTA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The activation file names the program by its full path, known only when installing (--prefix).
install(CODE "
  set(services \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services\")
  file(MAKE_DIRECTORY \"\${services}\")
  file(WRITE \"\${services}/${ORVANTA_APP_ID}.service\"
       \"[D-BUS Service]\\nName=${ORVANTA_APP_ID}\\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvanta\\n\")
  message(STATUS \"Installing: \${services}/${ORVANTA_APP_ID}.service\")
")
