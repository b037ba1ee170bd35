# Shared warning set and the helpers each folder uses to declare its library and tests.
add_library(vor_warnings INTERFACE)
target_compile_options(vor_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

# vor_library(NAME name DIR dir [DEPS targets...]): one static library from every source in DIR
# (recursively, but not into folders that declare their own library).
function(vor_library)
  cmake_parse_arguments(ARG "" "NAME;DIR" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
  endforeach()
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE vor_warnings)
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vor_test(NAME name DIR dir DEPS targets...): one GoogleTest executable from every source in DIR.
function(vor_test)
  cmake_parse_arguments(ARG "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources} ${PROJECT_SOURCE_DIR}/tests/TsanSuppressions.cpp)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} vor_test_support GTest::gmock_main vor_warnings)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};VOR_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

function(vor_bench)
  cmake_parse_arguments(ARG "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark vor_warnings)
endfunction()
