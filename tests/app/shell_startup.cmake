# The application shell: service registry, start-up sequence, root view and small services.
orvanta_test(shell_registry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
  LIBS orvanta_app
  TIMEOUT 60)

orvanta_test(shell_startup_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/startup_sequence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_services_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_log_capture.h
  LIBS orvanta_app Qt6::DBus
  TIMEOUT 60)

orvanta_test(shell_root_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/root_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_log_capture.h
  LIBS orvanta_app Qt6::Widgets Qt6::Test
  TIMEOUT 60)
