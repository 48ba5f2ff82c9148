# The application shell: service registry, start-up sequence, root view and small services.
orvanta_test(shell_registry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
  LIBS orvanta_app
  TIMEOUT 60)

orvanta_test(shell_startup_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/startup_sequence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_services_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/category_log_capture.h
  LIBS orvanta_app Qt6::DBus
  TIMEOUT 60)

orvanta_test(shell_root_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/root_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/category_log_capture.h
    ${PROJECT_SOURCE_DIR}/tests/support/preferences_fakes.h
  LIBS orvanta_app orvanta_database SQLiteCpp Qt6::Widgets Qt6::Test
  TIMEOUT 60)

orvanta_test(shell_settings_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/startup_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/category_log_capture.h
    ${PROJECT_SOURCE_DIR}/tests/support/preferences_fakes.h
  LIBS orvanta_app
  TIMEOUT 60)

# The composition root's own sources, run against a stand-in engine.
file(GLOB shell_entry_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/entry/*.cpp)
list(FILTER shell_entry_sources EXCLUDE REGEX "app_main\\.cpp$")
set(shell_entry_libs orvanta_app Qt6::Widgets Qt6::DBus)
foreach(lib orvanta_event_usecases orvanta_hlc orvanta_cloud orvanta_account orvanta_account_ui orvanta_sync orvanta_sync_engine orvanta_realtime orvanta_sync_status orvanta_sync_coordinator orvanta_calendar orvanta_editor orvanta_editor_view orvanta_reminders orvanta_backup_controller orvanta_ai
            orvanta_settings_about)
  if(TARGET ${lib})
    list(APPEND shell_entry_libs ${lib})
  endif()
endforeach()
# The settings dialog that the composition root opens.
list(APPEND shell_entry_libs orvanta_settings_dialog)
# The AI gate as the window and the event panel see it.
list(APPEND shell_entry_libs orvanta_ai_view orvanta_dictation orvanta_ai_settings_page orvanta_dictation_view orvanta_ai_ui)
orvanta_test(shell_entry_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/startup_entry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/window_keyboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_entry_ai_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_ai_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/preferences_fakes.h
    ${CMAKE_CURRENT_LIST_DIR}/category_log_capture.h
    ${PROJECT_SOURCE_DIR}/tests/design/fake_portal.h
    ${shell_entry_sources}
  LIBS ${shell_entry_libs}
  TIMEOUT 60)
