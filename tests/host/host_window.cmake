# The host's own parts in process, and the real executable with a stand-in application library.
orvanta_test(host_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_application_test.cpp
  LIBS orvanta_host)

add_library(orvanta_window_test_app SHARED ${CMAKE_CURRENT_LIST_DIR}/window_test_app.cpp)
set_target_properties(orvanta_window_test_app PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/window_test_app PREFIX "lib" OUTPUT_NAME App)
target_link_libraries(orvanta_window_test_app PRIVATE orvanta_app)

orvanta_test(host_process_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_process_test.cpp
  LIBS Qt6::Core
  TIMEOUT 240)
# Holds a socket at the single instance's name, run as another user where the test may.
add_executable(orvanta_socket_squatter ${CMAKE_CURRENT_LIST_DIR}/socket_squatter.cpp)
set_target_properties(orvanta_socket_squatter PROPERTIES AUTOMOC OFF)
add_dependencies(host_process_tests orvanta orvanta_window_test_app orvanta_socket_squatter)
target_compile_definitions(host_process_tests PRIVATE
  ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>"
  WINDOW_TEST_APP="$<TARGET_FILE:orvanta_window_test_app>"
  SOCKET_SQUATTER="$<TARGET_FILE:orvanta_socket_squatter>")
