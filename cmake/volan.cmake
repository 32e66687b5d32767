# Project-wide build helpers.
#
# Sources: every .cpp under a folder belongs to the target, except that files
# ending in _win.cpp build only for Windows and _linux.cpp only for Linux, and
# files ending in _main.cpp are program entry points, never library members.

add_library(volan_options INTERFACE)
target_compile_options(volan_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(VOLAN_WERROR)
  # GCC 12's object-size diagnostics misfire at -O2 on atomics and on buffers
  # reached through a member pointer: kept visible, not fatal.
  target_compile_options(volan_options INTERFACE -Werror
    $<$<CXX_COMPILER_ID:GNU>:-Wno-error=stringop-overflow -Wno-error=restrict>)
endif()
if(VOLAN_SANITIZE AND VOLAN_TSAN)
  message(FATAL_ERROR "VOLAN_SANITIZE and VOLAN_TSAN cannot be combined")
endif()
if(VOLAN_SANITIZE)
  # The first undefined-behaviour report ends the test, so it cannot scroll by.
  target_compile_options(volan_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(volan_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all)
endif()
if(VOLAN_TSAN)
  target_compile_options(volan_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(volan_options INTERFACE -fsanitize=thread)
endif()
if(VOLAN_FUZZ)
  # Every library the fuzz targets reach gets coverage and sanitizer checks,
  # not only the target's own file; undefined behaviour stops the run.
  target_compile_options(volan_options INTERFACE -O1 -fno-omit-frame-pointer
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(volan_options INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  target_link_options(volan_options INTERFACE -static -static-libgcc -static-libstdc++)
  # GCC's mingw builds warn about format strings it cannot check against msvcrt.
  target_compile_options(volan_options INTERFACE -Wno-format)
endif()
target_include_directories(volan_options INTERFACE ${CMAKE_SOURCE_DIR}/src)

# volan_sources(<out-var> <dir>...): the sources of the given folders for this
# platform. A sub-folder with a CMakeLists.txt of its own is another library
# (e.g. shell/app above shell) and is left out.
function(volan_sources out)
  set(result "")
  foreach(dir ${ARGN})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
    set(other_libs "")
    foreach(l ${own_lists})
      get_filename_component(d ${l} DIRECTORY)
      list(APPEND other_libs ${d}/)
    endforeach()
    foreach(f ${found})
      set(skip FALSE)
      foreach(d ${other_libs})
        string(FIND ${f} ${d} at)
        if(at EQUAL 0)
          set(skip TRUE)
        endif()
      endforeach()
      get_filename_component(stem ${f} NAME_WE)
      if(skip OR stem MATCHES "_main$")
        continue()
      elseif(stem MATCHES "_win$" AND NOT WIN32)
        continue()
      elseif(stem MATCHES "_linux$" AND WIN32)
        continue()
      endif()
      list(APPEND result ${f})
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# volan_library(<name> [DEPS <target>...]): the library of the folder whose
# CMakeLists.txt calls it. DEPS are exactly the layers this folder may use
# (tools/layering/include_rules.txt; the layering test compares the two).
function(volan_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  volan_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC volan_options volan_headers volan_os Threads::Threads ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE volan_options volan_headers volan_os Threads::Threads ${A_DEPS})
  endif()
endfunction()

# volan_gtest(<name> SOURCES <file>... LIBS <target>... [LINUX_ONLY] [WINDOWS_ONLY]
#             [LABELS <label>...] [TIMEOUT <s>])
# Linux: one ctest case per gtest case. Windows (x64 and x86): the whole
# executable runs once under wine through scripts/wine-test.sh, which demands
# gtest's PASSED line.
function(volan_gtest name)
  cmake_parse_arguments(A "LINUX_ONLY;WINDOWS_ONLY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(A_LINUX_ONLY AND WIN32)
    return()
  endif()
  if(A_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE volan_options volan_headers volan_gtest ${A_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VOLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VOLAN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT WIN32)
    include(GoogleTest)
    # Tests on the X display share its pointer and screen: one at a time.
    set(lock "")
    if("display" IN_LIST A_LABELS)
      set(lock RESOURCE_LOCK xdisplay)
    endif()
    # Sanitizer builds: the desktop libraries' leaks at exit are suppressed
    # by library (tests/sanitizers/lsan_suppressions.txt). Prepended, so a
    # "suppressions=" in the caller's LSAN_OPTIONS still turns them off.
    # use_tls=0: LeakSanitizer's tracer crashes reading threads' dynamic TLS
    # once the web engine was loaded with dlopen; without TLS roots it can
    # only report more, never less (our code keeps no pointer in TLS).
    set(lsan "")
    if(VOLAN_SANITIZE)
      set(lsan ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=string_prepend:suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan_suppressions.txt:print_suppressions=0:use_tls=0:")
    endif()
    # LABELS last: an empty value there would swallow the next property.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${A_TIMEOUT} ${lock} ${lsan} LABELS "${A_LABELS}")
  else()
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-test.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "wine;${A_LABELS}")
  endif()
endfunction()

# volan_subdirectories(): add every direct sub-folder that has a CMakeLists.txt.
function(volan_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# volan_fuzz(<name> SOURCES <file>... LIBS <target>... [CORPUS <dir>])
# A fuzz target defines LLVMFuzzerTestOneInput. With VOLAN_FUZZ (clang) it is a
# libFuzzer binary; otherwise it links tests/fuzz_driver.cpp, which replays the
# seed corpus plus a bounded number of mutated inputs, and runs as a test.
function(volan_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    return()
  endif()
  if(VOLAN_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    # A short run over the seed corpus; scripts/fuzz.sh finds the targets
    # and their corpora through these tests.
    add_test(NAME ${name} COMMAND ${name} -runs=10000 ${A_CORPUS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
  else()
    add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz_driver.cpp)
    set(corpus "")
    if(A_CORPUS)
      set(corpus ${A_CORPUS})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${corpus})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
  target_link_libraries(${name} PRIVATE volan_options volan_headers ${A_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
