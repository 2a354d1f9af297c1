# Test helpers shared by every subsystem.
#
#   vr_native_test(NAME n SOURCES ... [LIBS ...])
#       A GoogleTest program of the portable core; built and run in the native tree
#       (ASan/UBSan there). Each case is its own ctest test.
#   vr_wine_test(NAME n SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [INTERACTIVE])
#       A GoogleTest program built by the windows tree and run under Wine (in the
#       build's own prefix, with the harness's Xvfb display). Each case is its own
#       ctest test, named n.Suite.Case, listed by running the program under Wine when
#       ctest reads the test list. The cases of one program run one at a time (they
#       share the program's fixed names: files, keys, windows); programs run side by
#       side. INTERACTIVE: the cases send real input, use the clipboard or read screen
#       pixels, so each runs alone (all tests share one display); they carry the label
#       "interactive". SHARED_CASES (a regular expression on the case's name, Suite.Case):
#       the cases of an INTERACTIVE program that do none of that and run beside other
#       programs like any other case (one case of the program at a time). TIMEOUT is per
#       case. Programs link the Wine test helpers (tests/win/support).
#   vr_wine_script_test(NAME n COMMAND ...)
#       A script run natively that drives Windows programs through ${VR_WINE_EXEC}.
#   vr_fuzz_target(NAME n SOURCES ... [LIBS ...] CORPUS dir)
#       A libFuzzer target of the fuzz tree, run briefly by ctest from a copy of CORPUS
#       (which must exist and hold seeds).

set(VR_FUZZ_SECONDS 20 CACHE STRING "How long ctest runs each fuzz target")

if(VR_BUILD_TESTS)
  # The toolchain's GoogleTest; for the cross build scripts/setup.sh builds it once into the
  # dependency cache, which is on the toolchain's search root.
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(VR_GTEST_MAIN GTest::gtest_main)
  set(VR_GMOCK GTest::gmock)
endif()

# The Wine harness: one prefix per build tree, one Xvfb display, wineserver kept warm.
if(WIN32 AND VR_BUILD_TESTS AND CMAKE_CROSSCOMPILING)
  set(VR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(VR_WINE_EXEC ${CMAKE_BINARY_DIR}/wine-exec.sh)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-exec.sh.in ${VR_WINE_EXEC} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VR_WINE_EXEC})
  add_test(NAME wine_env_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-env.sh start ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_env_start PROPERTIES FIXTURES_SETUP wine_env TIMEOUT 180)
  add_test(NAME wine_env_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-env.sh stop ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_env_stop PROPERTIES FIXTURES_CLEANUP wine_env)
endif()

function(vr_native_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  # Built wherever the tests run directly: natively, and on Windows itself (not in the
  # cross build, whose Windows side the Wine tests cover).
  if(NOT VR_BUILD_TESTS OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${VR_GMOCK} ${VR_GTEST_MAIN})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE VR_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)
endfunction()

function(vr_wine_test)
  cmake_parse_arguments(T "INTERACTIVE" "NAME;TIMEOUT;SHARED_CASES" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT VR_BUILD_TESTS OR NOT WIN32)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 240)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vr_wine_test_support ${VR_GMOCK} ${VR_GTEST_MAIN})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE VR_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")

  set(labels wine ${T_LABELS})
  set(shared_labels ${labels})
  set(shared_order RESOURCE_LOCK ${T_NAME})
  if(T_INTERACTIVE)
    list(APPEND labels interactive)
    set(order RUN_SERIAL ON)
  else()
    set(order ${shared_order})
  endif()
  if(T_SHARED_CASES AND NOT T_INTERACTIVE)
    message(FATAL_ERROR "vr_wine_test(${T_NAME}): SHARED_CASES is for an INTERACTIVE program")
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(needs FIXTURES_REQUIRED wine_env)
  endif()
  # The cases are listed when ctest reads the test list (through wine-exec.sh when
  # cross-built); the list is kept until the program is rebuilt.
  gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       TEST_LIST ${T_NAME}_CASES)
  # The cases' properties (a list value such as the labels cannot pass through the
  # discovery's own PROPERTIES); a program that is built and lists no case fails.
  string(REPLACE ";" " " extra "${needs};${order}")
  string(REPLACE ";" " " shared_extra "${needs};${shared_order}")
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_case_properties.cmake)
  string(CONCAT props
    "set(vr_alone \${${T_NAME}_CASES})\n"
    "set(vr_shared)\n")
  if(T_SHARED_CASES)
    # The expression is written as a bracket argument: taken as it is, backslashes and all.
    string(CONCAT props "${props}"
      "set(vr_alone)\n"
      "foreach(vr_case IN LISTS ${T_NAME}_CASES)\n"
      "  string(REGEX REPLACE \"^${T_NAME}[.]\" \"\" vr_short \"\${vr_case}\")\n"
      "  if(vr_short MATCHES [==[${T_SHARED_CASES}]==])\n"
      "    list(APPEND vr_shared \"\${vr_case}\")\n"
      "  else()\n"
      "    list(APPEND vr_alone \"\${vr_case}\")\n"
      "  endif()\n"
      "endforeach()\n")
  endif()
  string(CONCAT props "${props}"
    "if(vr_alone)\n"
    "  set_tests_properties(\${vr_alone} PROPERTIES LABELS \"${labels}\" TIMEOUT ${T_TIMEOUT} ${extra})\n"
    "endif()\n"
    "if(vr_shared)\n"
    "  set_tests_properties(\${vr_shared} PROPERTIES LABELS \"${shared_labels}\" TIMEOUT ${T_TIMEOUT} ${shared_extra})\n"
    "endif()\n"
    "if(NOT ${T_NAME}_CASES AND EXISTS \"$<TARGET_FILE:${T_NAME}>\")\n"
    "  add_test(${T_NAME}_LISTS_NO_CASE ${T_NAME}_LISTS_NO_CASE)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${props_file} CONTENT "${props}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

function(vr_wine_script_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND;DEPENDS_TARGETS" ${ARGN})
  # Scripts that drive the programs through Wine: only in the cross build.
  if(NOT VR_BUILD_TESTS OR NOT WIN32 OR NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 240)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine_env LABELS "wine;e2e" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VR_WINE_EXEC=${VR_WINE_EXEC};VR_BIN=${CMAKE_BINARY_DIR}/bin;VR_BUILD=${CMAKE_BINARY_DIR};VR_SOURCE=${CMAKE_SOURCE_DIR}")
endfunction()

function(vr_fuzz_target)
  cmake_parse_arguments(T "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VR_FUZZ)
    return()
  endif()
  if(NOT IS_DIRECTORY "${T_CORPUS}")
    message(FATAL_ERROR "vr_fuzz_target(${T_NAME}): the seed folder ${T_CORPUS} does not exist")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${T_NAME} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${T_NAME}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzz.sh $<TARGET_FILE:${T_NAME}> ${T_CORPUS} ${VR_FUZZ_SECONDS})
  set_tests_properties(${T_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

#   vr_benchmark(NAME n SOURCES ... [LIBS ...])
#       A Google Benchmark program of the native tree; built, not run by ctest.
function(vr_benchmark)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VR_BUILD_TESTS OR WIN32)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} benchmark::benchmark)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
