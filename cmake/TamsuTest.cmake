# The environment of every test: the offscreen platform, and in sanitizer
# builds the suppressions for leaks inside Qt's own plugins.
set(TAMSU_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
if(TAMSU_SANITIZE)
  list(APPEND TAMSU_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# tamsu_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# One executable per test file, so that CTest names what failed. Every test
# sees the shared helpers of tests/support.
function(tamsu_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tamsu_test_support Qt5::Test)
  target_compile_definitions(${name} PRIVATE TAMSU_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TAMSU_TEST_ENVIRONMENT}" TIMEOUT 300)
endfunction()
