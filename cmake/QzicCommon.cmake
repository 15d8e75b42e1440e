# Shared helpers for all configurations.

include(GoogleTest)

# add_subdirectory() for every child of DIR that holds a CMakeLists.txt: its "support" child
# first (what the others link), then the rest in name order.
function(qzic_add_children dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  if("support" IN_LIST children)
    list(REMOVE_ITEM children support)
    list(PREPEND children support)
  endif()
  foreach(child ${children})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# Warnings for the project's own code.
function(qzic_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# Gives a library its own include root: a folder in the build tree holding only a link to the
# library's source folder, so that "formats/tiff/tiff_decoder.h" is found by the library and by
# what links it, and a header of a library it does not link is not found at all.
function(qzic_include_root target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A portable library: no Windows headers, built in every configuration.
function(qzic_portable_library name)
  add_library(${name} STATIC ${ARGN})
  qzic_include_root(${name})
  qzic_warnings(${name})
  if(QZIC_FUZZ)
    # Undefined behaviour in a library is a finding like any other: it stops the fuzzer.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  endif()
endfunction()

# A part of qz34_ic.dll (Win32 only): an object library that qz34_ic and qzic_static link by name.
function(qzic_dll_part name)
  add_library(${name} OBJECT ${ARGN})
  qzic_include_root(${name})
  target_link_libraries(${name} PUBLIC qzic_win32)
  # A hardware fault may be raised by any instruction of the library's own code; the fault
  # translator turns it into a C++ exception, which needs unwind tables at every instruction.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fnon-call-exceptions>)
  qzic_warnings(${name})
endfunction()

# A native GoogleTest executable registered with CTest.
function(qzic_native_test name)
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  qzic_warnings(${name})
  # fontconfig keeps its caches for the process's lifetime; under LeakSanitizer that is no leak of ours.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${QZIC_TEST_PREFIX}." PROPERTIES LABELS ${QZIC_TEST_PREFIX}
    ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/native/lsan-suppressions.txt)
endfunction()

# A libFuzzer target (clang, ASan, UBSan).
function(qzic_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# A GoogleTest executable for the Windows target, run under Wine by CTest; PREFIX names a run
# that differs from the plain one (by the PROPERTIES given, such as an ENVIRONMENT).
# Tests that crash must fail: the prefix is set up so (scripts/wine-prefix).
function(qzic_win_test name)
  cmake_parse_arguments(T "" "PREFIX;FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qzic_wintest_support ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE -fnon-call-exceptions)
  qzic_warnings(${name})
  qzic_win_tests_again(${name} PREFIX "${T_PREFIX}" FILTER "${T_FILTER}" PROPERTIES ${T_PROPERTIES})
endfunction()

# The folders that the support library's fixtures read and write for one Windows test executable
# (tests/win/support/test_paths.h), written into a source of the executable's own.
function(qzic_test_paths name)
  cmake_parse_arguments(P "" "LOAD_CORPUS;SAVE_CORPUS;SAVE_RESULTS" "" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}-paths.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "#include \"tests/win/support/test_paths.h\"\n\nnamespace wk::qzic::test {\nconst char* const LoadCorpusRoot = \"${P_LOAD_CORPUS}\";\nconst char* const SaveCorpusRoot = \"${P_SAVE_CORPUS}\";\nconst char* const SaveResultsRoot = \"${P_SAVE_RESULTS}\";\n} // namespace wk::qzic::test\n")
  target_sources(${name} PRIVATE ${source})
endfunction()

# The tests of a Windows test executable, registered (once more) with CTest; FILTER keeps those
# that match a GoogleTest filter.
function(qzic_win_tests_again name)
  cmake_parse_arguments(T "" "PREFIX;FILTER" "PROPERTIES" ${ARGN})
  set(prefix "win.")
  if(T_PREFIX)
    set(prefix "win.${T_PREFIX}.")
  endif()
  set(filter)
  if(T_FILTER)
    set(filter TEST_FILTER "${T_FILTER}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES LABELS win TIMEOUT 120 ${T_PROPERTIES})
endfunction()

# Pictures that a Python script writes at build time into OUTPUT_DIR (a folder of the build tree),
# behind the always-built target TARGET, rebuilt when the script changes.
function(qzic_generated_pictures target script output_dir comment)
  add_custom_command(OUTPUT ${output_dir}/stamp
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${output_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${script}
    COMMENT "${comment}")
  add_custom_target(${target} ALL DEPENDS ${output_dir}/stamp)
endfunction()
