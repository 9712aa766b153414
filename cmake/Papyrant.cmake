# Shared compile settings and helpers for the subsystem libraries, their tests and benchmarks.

set(PAPYRANT_WARNINGS -Wall -Wextra -Wpedantic)
if(PAPYRANT_WERROR)
  list(APPEND PAPYRANT_WARNINGS -Werror)
endif()

if(PAPYRANT_SANITIZE)
  # No vptr check: the script engine is built without run-time type information, and its objects
  # pass through the C++ library's shared inline code, whose instrumented copy would flag them.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
  # GCC 12 reports spurious maybe-uninitialized warnings inside std::optional and Qt containers
  # once the sanitizers instrument optimised code; the release build keeps the warning on.
  list(APPEND PAPYRANT_WARNINGS -Wno-maybe-uninitialized)
endif()

# The subsystem libraries are static in the program's build. The test builds (PAPYRANT_SHARED_LIBS,
# set by the ci, asan and dev presets) make them shared: about 200 test programs each linked
# statically against everything below them, with the sanitizers, took over 20 GB of disk; sharing
# the libraries keeps each test program to its own code.
option(PAPYRANT_SHARED_LIBS "Build the subsystem libraries as shared libraries (test builds)" OFF)
if(PAPYRANT_SHARED_LIBS)
  set(PAPYRANT_LIBRARY_TYPE SHARED)
else()
  set(PAPYRANT_LIBRARY_TYPE STATIC)
endif()

# papyrant_library(<folder> DEPS <targets...>)
# One library per subsystem folder under src/, built from every source in that folder tree.
function(papyrant_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(target papyrant_${folder})
  add_library(${target} ${PAPYRANT_LIBRARY_TYPE} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${PAPYRANT_WARNINGS})
  target_compile_definitions(${target} PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# papyrant_tests(<folder> LIBS <targets...>)
# One test program per *Test.cpp file under tests/<folder>, so that suites build and fail apart.
function(papyrant_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    set(target test_${folder}_${name})
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE ${PAPYRANT_WARNINGS})
    target_link_libraries(${target} PRIVATE papyrant_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
    # Listing a program's tests starts it, and a loaded machine can keep a sanitized program longer
    # than the default five seconds.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600
                         # As the program runs: each text-recognition engine keeps to one thread.
                         ENVIRONMENT_MODIFICATION "OMP_THREAD_LIMIT=set:1")
  endforeach()
endfunction()

# papyrant_scanning_test(<test target>)
# A test program that scans through the backends' frontend tester keeps the cancellation of
# threads deferred (tests/support/scanning/DeferredCancellation.cpp): the definition in the program comes
# before the C library's for the backends it loads.
function(papyrant_scanning_test target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/scanning/DeferredCancellation.cpp)
  target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=pthread_setcanceltype")
endfunction()

# papyrant_use_allocator(<executable>)
# Links the program's allocator where the build has one (see the top-level CMakeLists.txt), with
# the sized operator delete that frees as the unsized one (src/app/program/SizedDelete.cpp): every
# executable that allocates through it loads the web engine's libraries, and the definition must be
# in the executable itself to come before the allocator's for them.
function(papyrant_use_allocator target)
  if(TARGET PkgConfig::JEMALLOC)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/app/program/SizedDelete.cpp)
    # The file replaces only the sized forms on purpose (the unsized ones stay the allocator's),
    # which the compiler warns about for every replacement that leaves its unsized partner out.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/app/program/SizedDelete.cpp
      TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-sized-deallocation)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
    target_compile_definitions(${target} PRIVATE PAPYRANT_JEMALLOC)
  endif()
endfunction()

# papyrant_bench(<name> LIBS <targets...> SOURCES <files...>)
# Benchmarks allocate as the program does.
function(papyrant_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${PAPYRANT_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  papyrant_use_allocator(bench_${name})
endfunction()
