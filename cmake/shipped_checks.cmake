# Checks of the shipped 32-bit FW.exe and its simulator twin FW_sim.exe, run from the 64-bit test
# build (label shipped32): the files read back by pefile and wrestool, and a small end-to-end smoke
# set under 32-bit Wine, driven by the 64-bit harness. Where the machine runs no 32-bit x86 code,
# 32-bit Wine runs in qemu's emulator at about a minute per program start, so the set stays small:
# start-up dispatch, the language window of the guided run, self-extraction end to end.
set(FW_SHIPPED_DIR ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH "build folder of the shipped 32-bit FW.exe")
set(FW_SHIPPED_EXE ${FW_SHIPPED_DIR}/FW.exe)
set(FW_SHIPPED_SIM_EXE ${FW_SHIPPED_DIR}/FW_sim.exe)

add_test(NAME shipped32_fw_exe_peers
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/peers/check_fw_exe.py --arch x86 ${FW_SHIPPED_EXE})
add_test(NAME shipped32_device_port_binding
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/sim/check_port_binding.py ${FW_SHIPPED_EXE} ${FW_SHIPPED_SIM_EXE})
set_tests_properties(shipped32_fw_exe_peers shipped32_device_port_binding PROPERTIES LABELS shipped32 TIMEOUT 120)

if(TARGET e2e_tests)
  set(FW_SHIPPED_SMOKE
    FwStart.WithoutArgumentsAndWithoutPackageTheMainWindowShows
    FwStart.QuorvelShowsTheLanguageWindowAndASecondInstanceEndsSilently
    SelfExtract.TheShippedUpdaterUnpacksItselfAndTheCopyShowsTheLanguageWindow
    GuidedUpdate.StorageScannerReceivesTheImageBehindTheWaitWindowThenCompletedInAStandardBox)
  list(JOIN FW_SHIPPED_SMOKE ":" FW_SHIPPED_SMOKE_FILTER)
  string(REPLACE "/" "\\" FW_SHIPPED_SOURCE_DIR_WIN "Z:${CMAKE_SOURCE_DIR}")
  add_test(NAME shipped32_e2e_smoke
    COMMAND e2e_tests --gtest_filter=${FW_SHIPPED_SMOKE_FILTER}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/e2e/bin)
  set_tests_properties(shipped32_e2e_smoke PROPERTIES
    LABELS shipped32 TIMEOUT 1500 RESOURCE_LOCK fw_display COST 10000
    ENVIRONMENT "FW_EXE=Z:${FW_SHIPPED_EXE};FW_SIM_EXE=Z:${FW_SHIPPED_SIM_EXE};FW_SOURCE_DIR=${FW_SHIPPED_SOURCE_DIR_WIN}"
    FIXTURES_REQUIRED e2e_folder_links)
endif()
