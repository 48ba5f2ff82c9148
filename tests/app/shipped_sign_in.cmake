# The program as shipped cannot be pointed at another sign-in or cloud, nor told to trust another
# certificate: none of the test builds' switches for that is in it. The developer variant holds
# them, which shows the search finds them.
orvanta_shipped_binaries_test(shipped_sign_in_test ${CMAKE_CURRENT_LIST_DIR}/shipped_sign_in_test.cpp)
