orvanta_test(app_clock_and_channels_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/channel_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock_service_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dock_icon_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_channel_clients_test.cpp
  LIBS orvanta_app Qt6::Svg
  TZ_VARIANTS America/Sao_Paulo)
