# The sync convergence test at ten times its size: build/<preset>/bench/bench_syncconvergence.
if(TARGET test_sync_SyncConvergenceTest AND TARGET sync_driver)
  papyrant_bench(syncconvergence LIBS Qt6::Core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SyncConvergenceBench.cpp)
  target_compile_definitions(bench_syncconvergence PRIVATE QT_NO_CAST_FROM_ASCII
                             SYNC_CONVERGENCE_TEST_PATH="$<TARGET_FILE:test_sync_SyncConvergenceTest>")
  add_dependencies(bench_syncconvergence test_sync_SyncConvergenceTest sync_driver)
endif()
