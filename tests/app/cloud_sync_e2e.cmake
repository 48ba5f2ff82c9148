# End to end: the real orvanta host with the test build of the application library
# (tests/support/app_control), run twice against one local cloud server.
orvanta_test(cloud_sync_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_sync_e2e_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/app_control/running_program.h
  LIBS orvanta_cloud orvanta_cloud_server
  TIMEOUT 240)
add_dependencies(cloud_sync_e2e_test orvanta orvanta_e2e_app)
target_compile_definitions(cloud_sync_e2e_test PRIVATE
  ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>"
  ORVANTA_E2E_APP="$<TARGET_FILE:orvanta_e2e_app>")
