# End to end, the browser sign-in: the real orvanta host beside a build of the application library
# like the developer variant (the test doubles let it be pointed at the local server's cloud and
# sign-in stand-in and trust that server's certificate) with a probe that presses keys and reads
# back what the screens show.
if(TARGET App_harness)
  file(GLOB sign_in_entry_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/entry/*.cpp)
  add_library(orvanta_sign_in_e2e_app SHARED ${sign_in_entry_sources} ${CMAKE_CURRENT_LIST_DIR}/account_ui_probe.cpp)
  set_target_properties(orvanta_sign_in_e2e_app PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/sign_in_app PREFIX "lib" OUTPUT_NAME App)
  target_compile_definitions(orvanta_sign_in_e2e_app PRIVATE ORVANTA_DEV_HARNESS ORVANTA_TEST_DOUBLES)
  get_target_property(sign_in_app_links App LINK_LIBRARIES)
  target_link_libraries(orvanta_sign_in_e2e_app PRIVATE ${sign_in_app_links} orvanta_devtools Qt6::Test)
  target_compile_options(orvanta_sign_in_e2e_app PRIVATE -Wall -Wextra -Wno-unused-parameter)

  orvanta_test(sign_in_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sign_in_e2e_test.cpp
    LIBS orvanta_cloud_server
    TIMEOUT 240)
  add_dependencies(sign_in_e2e_test orvanta orvanta_sign_in_e2e_app)
  target_compile_definitions(sign_in_e2e_test PRIVATE
    ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>"
    ORVANTA_SIGN_IN_APP="$<TARGET_FILE:orvanta_sign_in_e2e_app>")
endif()
