orvanta_test(host_app_library_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_library_test.cpp
  LIBS Qt6::Core)
add_dependencies(host_app_library_tests App)
target_compile_definitions(host_app_library_tests PRIVATE ORVANTA_APP_LIBRARY="$<TARGET_FILE:App>")
