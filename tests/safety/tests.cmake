# The safety tests run the administration tool as processes: killed at each
# of its durable writes (Linux, through a preloaded library that counts the
# syncs), racing each other, and waiting on the machine-wide lock. Some of
# them install general dictionaries through the reference engine.
add_dependencies(zx_test_safety zexedbase_tool zxengine)
target_compile_definitions(zx_test_safety PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>"
                                                  ZX_ENGINE_FILE="$<TARGET_FILE:zxengine>")
set_tests_properties(safety PROPERTIES RESOURCE_LOCK zxengine_registration)
if(ZX_WINDOWS)
  # The lock test installs a system into the prefix's registry, the tool's
  # machine under Wine, which the edit tests' tool runs change too.
  set_tests_properties(safety PROPERTIES RESOURCE_LOCK "zxengine_registration;zexedbase_tool_machine")
endif()
if(NOT ZX_WINDOWS)
  # The commands killed at every sync one by one (killed_command_test.cpp),
  # each a test of its own, so that they run side by side; the whole
  # program's test leaves them to these.
  foreach(command load load_public deliver deliver_public load_user_bases final_release)
    add_test(NAME safety_killed_${command}
             COMMAND zx_test_safety --gtest_filter=Commands/KilledCommandTest.LeavesEveryListedBaseWhole/${command})
    set_tests_properties(safety_killed_${command} PROPERTIES TIMEOUT 600)
  endforeach()
  # A restore killed at every sync, one test for each way of restoring.
  foreach(way into_emptied replacing)
    add_test(NAME safety_restore_killed_${way}
             COMMAND zx_test_safety --gtest_filter=Ways/RestoreKilledTest.ListsNoBaseHalfRestored/${way})
    set_tests_properties(safety_restore_killed_${way} PROPERTIES TIMEOUT 600)
  endforeach()
  # Every changing command killed at every sync, one test for each.
  foreach(command add_public add_private remove rename add_direction add_direction_gendict remove_direction
                  set_gendict set_gendict_default move_private move_public)
    add_test(NAME safety_kill_at_sync_${command}
             COMMAND zx_test_safety --gtest_filter=Commands/KillAtSyncTest.LeavesEveryListedBaseWhole/${command})
    set_tests_properties(safety_kill_at_sync_${command} PROPERTIES TIMEOUT 600)
  endforeach()
  # A backup, a save and a save into a storage killed at every sync.
  foreach(command backup save save_storage)
    add_test(NAME safety_file_killed_${command}
             COMMAND zx_test_safety --gtest_filter=Files/FileKilledTest.LeavesTheEarlierFileOrTheNewOneWhole/${command})
    set_tests_properties(safety_file_killed_${command} PROPERTIES TIMEOUT 600)
  endforeach()
  add_test(NAME safety_file_killed_set_gendict
           COMMAND zx_test_safety --gtest_filter=GenDictKilledTest.TheNextChangeSettlesTheDictionaryKeptAside)
  set_tests_properties(safety_file_killed_set_gendict PROPERTIES TIMEOUT 600)
  set_tests_properties(safety PROPERTIES ENVIRONMENT
                       "GTEST_FILTER=-Commands/KilledCommandTest.*:Ways/RestoreKilledTest.*:Commands/KillAtSyncTest.*:Files/FileKilledTest.*:GenDictKilledTest.*")
  add_library(zx_kill_at_sync SHARED ${CMAKE_SOURCE_DIR}/tests/support/kill_at_sync/kill_at_sync.c)
  target_link_libraries(zx_kill_at_sync PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(zx_test_safety zx_kill_at_sync)
  target_compile_definitions(zx_test_safety PRIVATE ZX_KILL_AT_SYNC_LIBRARY="$<TARGET_FILE:zx_kill_at_sync>")
endif()
