# The install rules, tried into a temporary prefix.
orvanta_test(host_install_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp
  LIBS orvanta_host
  TIMEOUT 180)
add_dependencies(host_install_tests orvanta App orvanta_app_icons)
target_compile_definitions(host_install_tests PRIVATE
  CMAKE_COMMAND="${CMAKE_COMMAND}" ORVANTA_BUILD_DIR="${PROJECT_BINARY_DIR}")
