# The Syncthing scenarios of the sync engine over many seeds and more edits:
# build/<preset>/bench/bench_syncthingsoak (PAPYRANT_SYNCTHING_SOAK_RUNS seeds a scenario, default 5;
# PAPYRANT_SYNCTHING_SCALE times the edits of the test, default 4).
if(TARGET test_sync_SyncthingScenarioTest AND TARGET sync_driver)
  papyrant_bench(syncthingsoak LIBS papyrant_foundation Qt6::Core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SyncthingSoakBench.cpp)
  target_compile_definitions(bench_syncthingsoak PRIVATE QT_NO_CAST_FROM_ASCII
                             SYNCTHING_SCENARIO_TEST_PATH="$<TARGET_FILE:test_sync_SyncthingScenarioTest>")
  add_dependencies(bench_syncthingsoak test_sync_SyncthingScenarioTest sync_driver)
endif()
