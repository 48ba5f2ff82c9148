# X11 requests against an Xvfb the test starts (skipped where there is none).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_FOR_TESTS REQUIRED IMPORTED_TARGET xcb)
orvanta_test(host_x11_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_desktop_test.cpp
  LIBS orvanta_host PkgConfig::XCB_FOR_TESTS)
