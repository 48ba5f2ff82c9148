orvanta_test(host_smoke_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smoke_test.cpp
  LIBS Qt6::Core)
add_dependencies(host_smoke_tests orvanta App)
target_compile_definitions(host_smoke_tests PRIVATE ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>")
