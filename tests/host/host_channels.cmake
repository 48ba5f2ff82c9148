orvanta_test(host_channels_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_channels_test.cpp
  LIBS orvanta_host)
# The channels that follow desktop services, on a private bus: skipped where no daemon starts. The
# activity channel is driven through the application's long-task runner.
orvanta_test(host_channels_dbus_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/host_dbus_fakes.h
    ${CMAKE_CURRENT_LIST_DIR}/host_dbus_fakes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_channels_dbus_test.cpp
  LIBS orvanta_host orvanta_app)
