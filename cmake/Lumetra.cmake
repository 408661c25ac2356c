# Project-wide settings and the helper functions every folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Several algorithms are defined to the bit in float and double arithmetic:
# no fused multiply-add contraction anywhere.
add_compile_options(-ffp-contract=off)

option(LUMETRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LUMETRA_SANITIZE)
  set(_san -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

# Coverage-guided fuzz targets (clang's libFuzzer): every library they reach is
# built with coverage and the sanitizers; the targets are declared in tests/ folders.
option(LUMETRA_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(LUMETRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LUMETRA_FUZZ needs clang (use the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(LUMETRA_BENCH "Build the benchmarks in bench/" OFF)
option(LUMETRA_TESTS "Build the tests" ON)

# The installation folder: programs, modules and their data all live in bin/.
set(LUMETRA_BIN_DIR "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${LUMETRA_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${LUMETRA_BIN_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

if(LUMETRA_TESTS)
  enable_testing()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/Dependencies.cmake")

# Warnings for the project's own code only (not for system headers).
function(lumetra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# lumetra_library(NAME [SHARED|STATIC|MODULE] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library of the project; include/ beside the CMakeLists.txt is its public door.
function(lumetra_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC;MODULE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  elseif(ARG_MODULE)
    set(kind MODULE)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(kind STREQUAL "MODULE")
    # Modules keep their Windows base names: "X.dll"/"X.ax"/"X.ocx" load as "X.so".
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
  lumetra_warnings(${name})
endfunction()

# Tests and benchmarks live in a folder's tests/ and bench/ rooms, each with its own
# CMakeLists.txt, added by the folder as
#   if(LUMETRA_TESTS)
#     add_subdirectory(tests)
#   endif()
#   if(LUMETRA_BENCH)
#     add_subdirectory(bench)
#   endif()
# so that everything declared there may assume the test (or benchmark) libraries exist.

# lumetra_test(NAME SOURCES ... [LIBS ...] [INCLUDES dir...] [DEPENDS target...]
#              [LABELS unit|graph|ui|slow] [TIMEOUT s])
# One GoogleTest program; its cases are registered with CTest one by one at test time.
# The shared test main gives every program a fresh registry and offscreen Qt. INCLUDES
# are private include folders (a library's src/ for tests of its internals); DEPENDS
# names what the program needs built before it runs (modules it registers, regsvr32).
function(lumetra_test name)
  if(NOT LUMETRA_TESTS)
    message(FATAL_ERROR "lumetra_test(${name}): declare tests in a tests/ folder added only when LUMETRA_TESTS is on")
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;INCLUDES;DEPENDS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Test discovery flattens list-valued properties, so each program carries one label.
  list(LENGTH ARG_LABELS label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "lumetra_test(${name}): one label per test program")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    BUILD_RPATH "${LUMETRA_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumetra_test_main GTest::gtest GTest::gmock)
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  lumetra_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    PROPERTIES LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT})
  # Every *_test.cpp must belong to a program (see lumetra_check_test_sources).
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY LUMETRA_TEST_SOURCES "${source}")
  endforeach()
endfunction()

# lumetra_test_support(NAME SOURCES ... [LIBS ...])
# A static library of fakes, fixtures and helpers shared by test programs, declared in
# the tests/ room (a tests/support/ folder when other folders' tests use it too);
# include/ beside its CMakeLists.txt is its door.
function(lumetra_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} lumetra_test_main GTest::gtest GTest::gmock)
  lumetra_warnings(${name})
endfunction()

# lumetra_benchmark(NAME SOURCES ... [LIBS ...] [DEPENDS target...]): a side-by-side
# benchmark program, run by hand from build-bench/bench.
function(lumetra_benchmark name)
  if(NOT LUMETRA_BENCH)
    message(FATAL_ERROR "lumetra_benchmark(${name}): declare benchmarks in a bench/ folder added only when LUMETRA_BENCH is on")
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench"
    BUILD_RPATH "${LUMETRA_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  lumetra_warnings(${name})
endfunction()

# Fails the configuration when a tests/ folder holds a *_test.cpp that no test program
# compiles: a test left out of its CMakeLists.txt would otherwise never run.
function(lumetra_check_test_sources)
  if(NOT LUMETRA_TESTS)
    return()
  endif()
  get_property(declared GLOBAL PROPERTY LUMETRA_TEST_SOURCES)
  file(GLOB folders LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/*")
  foreach(folder IN LISTS folders)
    if(NOT EXISTS "${folder}/CMakeLists.txt")
      continue()  # not a folder of the build (build trees, scripts)
    endif()
    file(GLOB_RECURSE found "${folder}/*_test.cpp")
    foreach(source IN LISTS found)
      if(source MATCHES "/tests/" AND NOT source IN_LIST declared)
        file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source}")
        message(FATAL_ERROR "${shown} is in no test program: add it to a lumetra_test() in its tests/CMakeLists.txt")
      endif()
    endforeach()
  endforeach()
endfunction()

# lumetra_add_subfolders([EXCEPT child...]): a folder that only groups others
# (platform/, outside/, filters/, media/...) adds each child folder that has a
# CMakeLists.txt (tests/ and bench/ only when those are built). Folders link one another
# by target name, so their order does not matter.
function(lumetra_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(child IN_LIST ARG_EXCEPT OR (child STREQUAL "tests" AND NOT LUMETRA_TESTS)
       OR (child STREQUAL "bench" AND NOT LUMETRA_BENCH))
      continue()
    endif()
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
include("${CMAKE_CURRENT_LIST_DIR}/LumetraResources.cmake")
