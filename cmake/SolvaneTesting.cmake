# solvane_add_gtest(NAME name SOURCES files... [LIBS libs...])
# A GoogleTest program whose cases each run as their own ctest test (so each
# starts with the plug-in's module state fresh), natively or under wine.
if(WIN32)
  # Debian's GoogleTest source builds for the cross target.
  if(NOT TARGET gtest)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  set(SOLVANE_GTEST_LIBS gtest gmock)
  set(SOLVANE_GTEST_MAIN gtest_main)
else()
  find_package(GTest REQUIRED)
  set(SOLVANE_GTEST_LIBS GTest::gtest GTest::gmock)
  set(SOLVANE_GTEST_MAIN GTest::gtest_main)
endif()
include(GoogleTest)

function(solvane_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE solvane_flags ${T_LIBS} ${SOLVANE_GTEST_LIBS} ${SOLVANE_GTEST_MAIN})
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()
