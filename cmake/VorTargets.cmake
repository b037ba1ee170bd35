# Shared warning set and the helpers each folder uses to declare its library and tests.
add_library(vor_warnings INTERFACE)
target_compile_options(vor_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  # GCC 12 takes std::string copies it inlines for accesses past an array ("offset 7 is out of the
  # bounds [0, 7]", "writing 35 bytes into a region of size 16"); clang keeps its own checks.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds -Wno-stringop-overflow>)

# Single-translation-unit builds: each target's files are compiled in batches, one compiler run
# per batch, which saves most of the time spent reading the same headers again (-DVOR_UNITY=OFF
# compiles file by file). A file whose file-local names clash with another's is listed with
# vor_unity_skip() and compiled on its own.
option(VOR_UNITY "Compile the files of each target in batches" ON)
set(VOR_UNITY_BATCH 8 CACHE STRING "Files per batch of a single-translation-unit build")
if(VOR_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VOR_UNITY_BATCH})
  # GCC takes a file included into a batch for a header and warns about the test fixtures each
  # file keeps in its own anonymous namespace.
  target_compile_options(vor_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# vor_unity_skip(files...): files (relative to the calling folder) compiled outside the batches.
function(vor_unity_skip)
  foreach(f ${ARGN})
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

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
    vor_use_pch(${ARG_NAME})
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
  # Test files are mostly instantiations of test templates: optimising them less costs no test
  # anything and saves a quarter of their compile time. The libraries under test stay as built.
  target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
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

# Precompiled headers: the heavy library headers almost every file of the libraries reaches
# through the engine's headers, compiled once and used by every library (they save about a third
# of a library file's compile time; test files gain little from them). -DVOR_PCH=OFF builds
# without them.
option(VOR_PCH "Precompile the heavy library headers" ON)
set(VOR_PCH_HEADERS <string> <vector> <map> <memory> <functional> <optional> <filesystem>
    <unordered_map> <nlohmann/json.hpp> <fmt/format.h> <glm/glm.hpp> <glm/gtc/quaternion.hpp>)

if(VOR_PCH)
  # ccache can only cache a file that uses a precompiled header when GCC names it in its output.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CCACHE_PROGRAM)
    add_compile_options(-fpch-preprocess)
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/vor_pch.cpp "// precompiled headers only\n")
  add_library(vor_pch OBJECT ${PROJECT_BINARY_DIR}/vor_pch.cpp)
  target_link_libraries(vor_pch PRIVATE fmt::fmt nlohmann_json::nlohmann_json glm::glm vor_warnings)
  if(VOR_ASSERTIONS)
    target_compile_definitions(vor_pch PRIVATE VOR_ASSERTIONS=1)
  endif()
  target_precompile_headers(vor_pch PRIVATE ${VOR_PCH_HEADERS})
endif()

function(vor_use_pch TARGET)
  if(VOR_PCH)
    target_precompile_headers(${TARGET} REUSE_FROM vor_pch)
  endif()
endfunction()
