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

# lumetra_test(NAME SOURCES ... [LIBS ...] [LABELS unit|graph|ui|slow] [TIMEOUT s])
# One GoogleTest program; its cases are registered with CTest one by one at test time.
# The shared test main gives every program a fresh registry and offscreen Qt.
function(lumetra_test name)
  if(NOT LUMETRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${LUMETRA_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumetra_test_main GTest::gtest GTest::gmock)
  lumetra_warnings(${name})
  # Test discovery flattens list-valued properties, so each program carries one label.
  list(LENGTH ARG_LABELS label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "lumetra_test(${name}): one label per test program")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    PROPERTIES LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# lumetra_benchmark(NAME SOURCES ... [LIBS ...]): a side-by-side benchmark program.
function(lumetra_benchmark name)
  if(NOT LUMETRA_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${LUMETRA_BIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  lumetra_warnings(${name})
endfunction()

# A folder that only groups others (outside/, filters/, media/...) adds each
# child folder that has a CMakeLists.txt.
function(lumetra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
include("${CMAKE_CURRENT_LIST_DIR}/LumetraResources.cmake")
