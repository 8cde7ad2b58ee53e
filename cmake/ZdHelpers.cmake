# zd_library(<name> DIR <folder> [RECURSE] [DEPS <targets...>])
# A static library of every .cpp in <folder> (and its subfolders with RECURSE).
# Files are globbed so that a new source file needs no edit here.
function(zd_library name)
  cmake_parse_arguments(ARG "RECURSE" "DIR" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  endif()
  if(NOT sources)
    # A layer with headers only (so far).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zd_test(<name> DIR <folder> [DEPS <targets...>])
# One GoogleTest program of every .cpp below <folder>, registered with CTest.
# The shared test main runs the os clock scaled (see tests/common/TestMain.cpp).
function(zd_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ARG_DIR})
  target_link_libraries(${name} PRIVATE zd_testsupport ${ARG_DEPS} GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ZD_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZD_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
