# Build helpers shared by every folder of the tree.

# pellam_add_subdirectories(<glob>...): adds each matching folder that has a
# CMakeLists.txt, in the order given and alphabetically within one glob.
function(pellam_add_subdirectories)
  foreach(pattern IN LISTS ARGN)
    file(GLOB candidates LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(SORT candidates)
    foreach(dir IN LISTS candidates)
      if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
      endif()
    endforeach()
  endforeach()
endfunction()

# pellam_define_tree_paths(<target> <PUBLIC|PRIVATE> <macro> <folder> [<macro> <folder>]...)
# Defines each macro, for test programs and benchmarks, as an std::string
# naming the folder (in the build tree, else relative to the source tree),
# put together at run time by platform/testing/tree_paths.h. The objects then
# carry no absolute path, so a compiler cache shares them between checkouts.
function(pellam_define_tree_paths target scope)
  target_link_libraries(${target} ${scope} pellam_tree_paths)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs macro folder)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${folder}" NORMALIZE in_build)
    if(in_build)
      file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${folder})
      set(call "BuildTreePath")
    else()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
      set(call "SourceTreePath")
    endif()
    target_compile_definitions(${target} ${scope} "${macro}=pellam::${call}(\"${relative}\")")
  endwhile()
endfunction()

# pellam_add_test(<name> SOURCES <files>... LIBS <targets>... [TIMEOUT <s>])
# A GoogleTest program run by CTest inside its own sandbox: a temporary
# PELLAM_HOME, HOME and XDG folders and a private D-Bus session bus, so that no
# test touches the real home or another test's files.
function(pellam_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Under the sanitizers a test program's own sources are built without
  # optimisation, which halves their compile time; the libraries they test
  # keep the build's flags.
  if(PELLAM_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  pellam_define_tree_paths(${name} PRIVATE
    PELLAM_SOURCE_DIR ${CMAKE_SOURCE_DIR}
    PELLAM_BIN_DIR ${PELLAM_BIN_DIR}
    PELLAM_TEST_DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/testdata
    PELLAM_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared)
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/sandbox $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The time limit doubles as the cost that orders a parallel run: the long
  # programs start first rather than alone at the end of a clean run.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT})
endfunction()

# pellam_add_fuzzer(<name> SOURCES <files>... LIBS <targets>... [INSTRUMENT <targets>...])
# A libFuzzer target, for builds with PELLAM_FUZZ on (clang only): the fuzzer
# and the libraries named by INSTRUMENT (the code under test) are built with
# coverage and AddressSanitizer.
function(pellam_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INSTRUMENT" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELLAM_FUZZ needs clang")
  endif()
  foreach(library ${ARG_INSTRUMENT})
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address)
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# pellam_add_benchmark(<name> SOURCES <files>... LIBS <targets>...)
function(pellam_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  pellam_define_tree_paths(${name} PRIVATE
    PELLAM_SOURCE_DIR ${CMAKE_SOURCE_DIR}
    PELLAM_BIN_DIR ${PELLAM_BIN_DIR}
    PELLAM_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared)
endfunction()

# pellam_add_idl(<target> <file.idl>...), see PellamIdl.cmake.
include(PellamIdl)

# pellam_add_resources(<target> <TYPE> <name> <file>...), see PellamResources.cmake.
include(PellamResources)

# pellam_use_chain_allocator(<target>): links jemalloc into a server program
# that runs the translation chain. The chain allocates and frees many small
# blocks per sentence from its job threads, where jemalloc's thread caches
# cost a tenth of the server's time less than glibc's arenas, with a lower
# peak. Not under the sanitizers, which bring their own allocator.
function(pellam_use_chain_allocator target)
  if(NOT PELLAM_SANITIZE)
    pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET GLOBAL jemalloc)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  endif()
endfunction()
