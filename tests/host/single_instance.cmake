# The single-instance socket in process.
orvanta_test(host_single_instance_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
  LIBS orvanta_host)
