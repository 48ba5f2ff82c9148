# The real program through a scripted session (tests/host/session_driver.cpp, preloaded into it):
# only the sanitizer build has it, where every report at run time or at exit fails the program.
if(ORVANTA_SANITIZE)
  add_library(orvanta_session_driver SHARED ${CMAKE_CURRENT_LIST_DIR}/session_driver.cpp)
  target_link_libraries(orvanta_session_driver PRIVATE Qt6::Widgets Qt6::Test)

  orvanta_test(host_sanitized_session_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sanitized_session_test.cpp
    LIBS orvanta_database orvanta_hlc Qt6::Core
    TIMEOUT 600)
  add_dependencies(host_sanitized_session_test orvanta App orvanta_session_driver)
  target_compile_definitions(host_sanitized_session_test PRIVATE
    ORVANTA_EXECUTABLE="$<TARGET_FILE:orvanta>"
    SESSION_DRIVER="$<TARGET_FILE:orvanta_session_driver>")
endif()
