# Writes OUTPUT, a header naming the commit SOURCE_DIR was built from and whether its tracked
# files differed from it; empty outside a git checkout. Run at every build, it rewrites the
# header only when that changes, so that an unchanged tree recompiles nothing.
set(commit "")
set(modified 0)
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  # No tag names: the commit alone, with "-dirty" when a tracked file was changed.
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --exclude=* --abbrev=12
    OUTPUT_VARIABLE described
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed
    ERROR_QUIET)
  if(NOT failed AND described MATCHES "^([0-9a-f]+)(-dirty)?$")
    set(commit "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_2)
      set(modified 1)
    endif()
  endif()
endif()
set(text "#pragma once\n#define MODARITH_COMMIT \"${commit}\"\n#define MODARITH_MODIFIED ${modified}\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
