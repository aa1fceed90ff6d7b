# Build conventions shared by the kernel, the console library, the programs and their tests.

add_library(modarith_warnings INTERFACE)
target_compile_options(modarith_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow>
  $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<BOOL:${MODARITH_WERROR}>:-Werror>)

# modarith_program(<name> ROUTINES <sources...> [LINKS <libraries...>])
# A program is a small library of its own routines (<name>_routines, which the tests call
# directly) and an executable built from main.cpp beside them.
function(modarith_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ROUTINES;LINKS")
  add_library(${name}_routines STATIC ${arg_ROUTINES})
  target_include_directories(${name}_routines PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_routines PUBLIC console ${arg_LINKS} PRIVATE modarith_warnings)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_routines modarith_warnings)
  # Loading the shared C++ runtime costs about half a millisecond, most of a short run.
  if(MODARITH_STATIC_RUNTIME)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY MODARITH_PROGRAMS ${name})
  if(MODARITH_TESTS)
    add_subdirectory(tests)
  endif()
endfunction()

# modarith_test(<name> <sources...> [LINKS <libraries...>])
# One GoogleTest executable; each test case becomes a CTest test.
function(modarith_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} modarith_testing GTest::gtest_main
                                        modarith_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
