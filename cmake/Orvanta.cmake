# Shared helpers for the area libraries, tests and benchmarks.

set(ORVANTA_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <memory> <optional> <string> <utility> <variant> <vector>
  <QtCore/QByteArray> <QtCore/QList> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)
# Test programs also share GoogleTest, the widgets and coroutine tasks, which every test
# file parses otherwise.
set(ORVANTA_TEST_PCH_HEADERS ${ORVANTA_PCH_HEADERS}
  <gtest/gtest.h> <QCoro/QCoroTask> <QtCore/QDir> <QtCore/QFile> <QtCore/QTemporaryDir>
  <QtWidgets/QApplication> <QtWidgets/QWidget>)

# Each precompiled header is compiled once, by a target of its own, and reused by every library
# (and every test program): compiled per target it cost a dozen seconds of compiler time each.
# A library's code is position-independent and a program's is not, and a header precompiled one
# way cannot be used the other, hence a library and a program to compile them.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/orvanta_pch.cpp CONTENT "// Compiles the shared precompiled header.\n")
add_library(orvanta_pch STATIC ${PROJECT_BINARY_DIR}/orvanta_pch.cpp)
set_target_properties(orvanta_pch PROPERTIES AUTOMOC OFF)
target_link_libraries(orvanta_pch PRIVATE Qt6::Core)
target_precompile_headers(orvanta_pch PRIVATE ${ORVANTA_PCH_HEADERS})

# Test programs' own code is optimized for debugging: the code under test keeps the build's
# optimization, and a large test file compiles about four times faster than at -O2.
set(ORVANTA_TEST_OPTIMIZE $<$<NOT:$<CONFIG:Debug>>:-Og>)

# orvanta_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static area library whose headers are included as "<area>/<file>.h".
function(orvanta_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_precompile_headers(${name} REUSE_FROM orvanta_pch)
endfunction()

# orvanta_test(<name> SOURCES ... LIBS ... [ENVIRONMENT VAR=value ...] [TZ_VARIANTS zone ...]
#              [LAUNCHER command ...])
# One GoogleTest executable, registered with ctest under the offscreen platform, in a temporary home
# of its own (tests/support). With TZ_VARIANTS the same binary also runs once per listed time zone.
# With LAUNCHER ctest runs it through that command (which sets up what it needs around it).
# A program whose tests could not run for want of something on this machine (a D-Bus daemon)
# exits with 77, which ctest shows as skipped.
function(orvanta_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;TZ_VARIANTS;LAUNCHER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvanta_test_support GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -Wall -Wno-unused-parameter ${ORVANTA_TEST_OPTIMIZE})
  # Each test program carries the whole app: with its debug sections it is ~35 MB, and a build
  # folder holds over a hundred of them. The sanitizer build keeps its line tables (and mold's
  # --strip-debug takes the symbol table too): its reports must name functions and lines.
  if(NOT ORVANTA_SANITIZE)
    target_link_options(${name} PRIVATE LINKER:--strip-debug)
  endif()
  target_precompile_headers(${name} REUSE_FROM orvanta_test_pch)
  # Most test programs have nothing for moc, and loading the header would cost more than an empty file.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
  add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77)
  foreach(zone IN LISTS ARG_TZ_VARIANTS)
    string(REPLACE "/" "_" zone_id "${zone}")
    add_test(NAME ${name}.${zone_id} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name}.${zone_id} PROPERTIES ENVIRONMENT "${env};TZ=${zone}" TIMEOUT ${ARG_TIMEOUT}
                         SKIP_RETURN_CODE 77)
  endforeach()
endfunction()

# orvanta_bench(<name> [WIDGETS | CORE] SOURCES ... LIBS ...)
# WIDGETS: the program's main runs the benchmarks inside a QApplication (offscreen unless told).
# CORE: the program's main runs them inside a QCoreApplication.
function(orvanta_bench name)
  cmake_parse_arguments(ARG "WIDGETS;CORE" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_WIDGETS)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/bench/widgets_bench_main.cpp)
    list(APPEND ARG_LIBS Qt6::Widgets)
  elseif(ARG_CORE)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/bench/core_bench_main.cpp)
    list(APPEND ARG_LIBS Qt6::Core)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  # scripts/bench runs every executable of this folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
  set_property(GLOBAL APPEND PROPERTY ORVANTA_BENCH_TARGETS ${name})
endfunction()
