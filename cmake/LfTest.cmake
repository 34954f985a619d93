# lf_add_test(NAME name SOURCES ... LIBS ... [GUI] [BUS] [LABELS ...])
# One GoogleTest executable per subsystem area. GUI tests get a QApplication
# (through lf_gui_test_main) and run on the offscreen platform; BUS tests run
# under dbus-run-session, each with a private session bus.
find_package(GTest REQUIRED)
include(GoogleTest)

# Tests include their helpers by folder too ("tests/support/TestSupport.h"),
# through a root that holds the tests folder and nothing of the product: a
# test sees the product's headers of the libraries it links.
set(LF_TEST_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include/lf_tests)
file(MAKE_DIRECTORY ${LF_TEST_INCLUDE_ROOT})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tests ${LF_TEST_INCLUDE_ROOT}/tests SYMBOLIC)
add_library(lf_test_headers INTERFACE)
target_include_directories(lf_test_headers INTERFACE ${LF_TEST_INCLUDE_ROOT})

function(lf_add_test)
  cmake_parse_arguments(T "GUI;BUS" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} lf_testsupport lf_gui_test_main GTest::gmock
                                            lf_test_headers)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} lf_testsupport GTest::gmock GTest::gtest_main
                                            lf_test_headers)
  endif()
  if(T_BUS)
    # Each test process gets a private session bus of its own.
    find_program(LF_DBUS_RUN_SESSION dbus-run-session REQUIRED)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${LF_DBUS_RUN_SESSION};--")
  endif()
  target_compile_definitions(${T_NAME} PRIVATE LF_BIN_DIR="${LF_BIN_DIR}")
  # One label per test: the discovered tests' properties cannot carry a list.
  # ctest -L takes a pattern, so "-L unit" and "-L threaded" both match "unit-threaded".
  list(JOIN T_LABELS "-" extra)
  set(labels unit)
  if(extra)
    set(labels "unit-${extra}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${labels}")
endfunction()
