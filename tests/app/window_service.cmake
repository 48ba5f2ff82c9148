# The window service, the window layout store and the close guard.
orvanta_test(window_service_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_bounds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_qv_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_close_guard_test.cpp
  LIBS orvanta_app)
