# Writes OUTPUT, a C++ source that names the git commit of SOURCE_DIR and the
# program's VERSION, at every build; the file is only touched when its text
# changes, so an unchanged commit rebuilds nothing.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  # Only when the source folder is itself the top of a git checkout, not a
  # copy of the sources that happens to lie inside another one.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT failed AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --abbrev=7 --dirty --exclude=*
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(commit "")
    endif()
  endif()
endif()
if(commit STREQUAL "")
  set(line "spindrel ${VERSION}")
else()
  set(line "spindrel ${VERSION} (commit ${commit})")
endif()
set(text "// Written by cmake/BuildCommit.cmake at build time.
#include \"app/build_info.h\"

namespace spindrel::app {

const char* BuildCommit() { return \"${commit}\"; }
const char* VersionLine() { return \"${line}\"; }

}  // namespace spindrel::app
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
