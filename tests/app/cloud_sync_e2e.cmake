# End to end: the real orvanta host with a build of the application library for tests (its file
# test doubles, the cloud address of the test's local server, and a control socket the test
# drives it through), run twice against one local cloud server.
file(GLOB e2e_entry_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/entry/*.cpp)
add_library(orvanta_e2e_app SHARED ${e2e_entry_sources} ${PROJECT_SOURCE_DIR}/tests/support/app_control/app_test_control.cpp)
set_target_properties(orvanta_e2e_app PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e_app PREFIX "lib" OUTPUT_NAME App)
target_compile_definitions(orvanta_e2e_app PRIVATE ORVANTA_TEST_DOUBLES)
target_link_libraries(orvanta_e2e_app PRIVATE $<TARGET_PROPERTY:App,LINK_LIBRARIES>)
target_precompile_headers(orvanta_e2e_app REUSE_FROM orvanta_pch)

orvanta_test(cloud_sync_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_sync_e2e_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/app_control/running_program.h
  LIBS orvanta_cloud orvanta_cloud_server
  TIMEOUT 240)
add_dependencies(cloud_sync_e2e_test orvanta orvanta_e2e_app)
target_compile_definitions(cloud_sync_e2e_test PRIVATE
  ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>"
  ORVANTA_E2E_APP="$<TARGET_FILE:orvanta_e2e_app>")
