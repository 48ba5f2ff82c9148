# The program as shipped cannot be pointed at another sign-in or cloud, nor told to trust another
# certificate: none of the test builds' switches for that is in it. The developer variant holds
# them, which shows the search finds them.
if(TARGET App_harness)
  orvanta_test(shipped_sign_in_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shipped_sign_in_test.cpp
    LIBS Qt6::Core)
  target_compile_definitions(shipped_sign_in_test PRIVATE
    ORVANTA_SHIPPED_EXECUTABLE="$<TARGET_FILE:orvanta>"
    ORVANTA_SHIPPED_LIBRARY="$<TARGET_FILE:App>"
    ORVANTA_HARNESS_LIBRARY="$<TARGET_FILE:App_harness>")
  add_dependencies(shipped_sign_in_test orvanta orvanta_harness)
endif()
