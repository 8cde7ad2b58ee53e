# cmake -DLAYER=<name> -DALLOWED=<a;b;...> -DDIR=<folder> -DPREFIX=<sdk> -DSTAMP=<file> -P ...
# Fails when a file of the layer in DIR includes a header of PREFIX/<layer> that is not one of
# ALLOWED (the layer itself and those below it): a dependency that runs back up.
cmake_policy(SET CMP0057 NEW)
file(GLOB files ${DIR}/*.h ${DIR}/*.cpp)
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${PREFIX}/")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${PREFIX}/([A-Za-z0-9_]+)/" _ "${line}")
    if(NOT CMAKE_MATCH_1 IN_LIST ALLOWED)
      string(APPEND bad "\n  ${f}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "${PREFIX}/${LAYER} may include only ${ALLOWED}:${bad}")
endif()
file(TOUCH ${STAMP})
