orvanta_test(host_smoke_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smoke_test.cpp
  LIBS Qt6::Core)
# The executable as shipped, and the variant with the switches for automated runs (in a developer
# build the program itself is that variant).
if(TARGET orvanta_harness)
  set(smoke_test_executable orvanta_harness)
else()
  set(smoke_test_executable orvanta)
endif()
add_dependencies(host_smoke_tests orvanta ${smoke_test_executable} App)
target_compile_definitions(host_smoke_tests PRIVATE
  ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>"
  ORVANTA_TEST_EXECUTABLE="$<TARGET_FILE:${smoke_test_executable}>"
  ORVANTA_APP_LIBRARY="$<TARGET_FILE:App>")
