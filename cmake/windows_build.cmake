# Windows builds, i686 (the shipped FW.exe) and x86_64 (its twin): the program, the simulator build
# and every test binary, the same tests in both (run under Wine through CTest's cross-compiling
# emulator, scripts/wine-run).
set(FW_COMMON_DEFINES UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_definitions(fw_core PUBLIC ${FW_COMMON_DEFINES})

# zlib from the MinGW package, linked statically.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
# The pure core deflates the builder's blocks.
target_link_libraries(fw_core PUBLIC ZLIB::ZLIB)

# minizip from the zlib source package, fetched into the build cache by scripts/setup.sh.
include(${CMAKE_SOURCE_DIR}/cmake/minizip_sources.cmake)
add_library(minizip STATIC
  ${FW_MINIZIP_DIR}/zip.c ${FW_MINIZIP_DIR}/unzip.c ${FW_MINIZIP_DIR}/ioapi.c ${FW_MINIZIP_DIR}/iowin32.c)
target_include_directories(minizip SYSTEM PUBLIC ${FW_MINIZIP_DIR})
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
fw_allow_warnings(minizip)
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
# The pure core writes the builder's archive through minizip.
target_link_libraries(fw_core PUBLIC minizip)

# GoogleTest from its sources, cross-compiled.
include(${CMAKE_SOURCE_DIR}/cmake/host_tools.cmake)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FW_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
fw_allow_warnings(gtest gtest_main gmock gmock_main)
# Test framework code: built unoptimized, as the tests' own code is (fw_test_code below).
target_compile_options(gtest PRIVATE -O0)

set(FW_STATIC_LINK -static -static-libgcc -static-libstdc++)

# Everything of the product but its entry point, so the Windows tests link the same code.
file(GLOB_RECURSE FW_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
# The device port is not globbed: FW.exe links the real one, the tests and FW_sim.exe the
# simulated one (tests/sim).
set(FW_REAL_DEVICE_PORT ${CMAKE_SOURCE_DIR}/src/win/device_port_win32.cpp)
list(REMOVE_ITEM FW_WIN_SOURCES ${FW_CORE_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${FW_REAL_DEVICE_PORT})
list(FILTER FW_WIN_SOURCES EXCLUDE REGEX "/src/fwpack/")  # the native builder for Linux
add_library(fw_win STATIC ${FW_WIN_SOURCES})
target_link_libraries(fw_win PUBLIC fw_core minizip comctl32 shell32 user32 gdi32 advapi32 kernel32)
target_compile_options(fw_win PRIVATE -Wall -Wextra)

add_library(fw_device_port STATIC ${FW_REAL_DEVICE_PORT})
# The port converts device paths through the shared text conversion of fw_win.
target_link_libraries(fw_device_port PUBLIC fw_win fw_core kernel32)
target_compile_options(fw_device_port PRIVATE -Wall -Wextra)

# The manifest names the program's own processor architecture, for itself and for the common
# controls it binds to: a 64-bit program bound to the x86 assembly does not start.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(FW_MANIFEST_ARCH amd64)
else()
  set(FW_MANIFEST_ARCH x86)
endif()
# The manifest's assembly version is the tool's version, read from its one place.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/base/product_version.h FW_VERSION_LINES REGEX "^#define FW_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(line IN LISTS FW_VERSION_LINES)
  string(REGEX MATCH "FW_VERSION_(MAJOR|MINOR|PATCH) +([0-9]+)" _ "${line}")
  set(FW_VERSION_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
set(FW_MANIFEST_VERSION "${FW_VERSION_MAJOR}.${FW_VERSION_MINOR}.${FW_VERSION_PATCH}.0")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/base/product_version.h)
set(FW_GENERATED_RESOURCES ${CMAKE_BINARY_DIR}/generated/resources)
configure_file(${CMAKE_SOURCE_DIR}/src/ui/resources/fw.manifest.in ${FW_GENERATED_RESOURCES}/fw.manifest @ONLY)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I ${FW_GENERATED_RESOURCES}")

set(FW_RESOURCE_FILE ${CMAKE_SOURCE_DIR}/src/ui/resources/fw.rc)
set_property(SOURCE ${FW_RESOURCE_FILE} APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/ui/resources/resource.h ${CMAKE_SOURCE_DIR}/src/base/product_version.h
  ${FW_GENERATED_RESOURCES}/fw.manifest)
file(GLOB FW_ICONS ${CMAKE_SOURCE_DIR}/src/ui/resources/icons/*.ico)
set_property(SOURCE ${FW_RESOURCE_FILE} APPEND PROPERTY OBJECT_DEPENDS ${FW_ICONS})

# The load configuration (src/app/load_config.c: the imports resolved before wWinMain come from
# the system folder only) belongs to the programs, as an object of their own. GNU ld leaves the
# image's directory 10 empty, so a step after the link enters it, at the address the link map
# gives the symbol.
# Both builds. The late binding below is the 64-bit build's only: a 32-bit FW.exe built with the
# i686 delay-import libraries dlltool makes (binutils 2.40) ended at its start with "illegal
# instruction at address 0" under 32-bit Wine; with the load configuration alone it runs. So the
# shipped file imports shell32 (a known library) and comctl32 (bound side by side by the
# manifest) directly, and their own imports come from the system folder through
# DependentLoadFlags.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(FW_DELAY_IMPORTS_DEFAULT ON)
else()
  set(FW_DELAY_IMPORTS_DEFAULT OFF)
endif()
option(FW_LOAD_CONFIG "Enter a load configuration with DependentLoadFlags" ON)
option(FW_DELAY_IMPORTS "Bind shell32 and comctl32 at their first call" ${FW_DELAY_IMPORTS_DEFAULT})
if(FW_LOAD_CONFIG)
  set(FW_LOAD_CONFIG_SOURCE ${CMAKE_SOURCE_DIR}/src/app/load_config.c)
endif()
# shell32 and comctl32 are bound late, at their first call, through delay-import libraries
# made here from MinGW's import libraries: the loader then resolves them, and what they import
# in turn, after wWinMain has confined the process's library search to the system folder.
# Neither is needed before: the guard, the command line and the common controls all come after.
# Measured under Wine, whose loader follows neither the load configuration nor the system's
# list of known libraries: shell32's own import shcore.dll was taken from the program's folder.
set(FW_DELAY_IMPORT_DIR ${CMAKE_BINARY_DIR}/delay-imports)
function(fw_delay_import_library library out_var)
  set(import_library ${CMAKE_FIND_ROOT_PATH}/lib/lib${library}.a)
  set(archive ${FW_DELAY_IMPORT_DIR}/lib${library}_delayed.a)
  execute_process(COMMAND ${CMAKE_NM} ${import_library} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot list ${import_library}")
  endif()
  # " I __imp_Name" (x86_64) or " I __imp__Name@8" (i686, whose C names carry an underscore).
  string(REGEX MATCHALL " I __imp__?[A-Za-z0-9_@]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE " I __imp_" "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(TRANSFORM imports REPLACE "^_" "")
    set(kill_at -k)  # import by the plain name, as the DLL exports it
  endif()
  list(REMOVE_DUPLICATES imports)
  list(JOIN imports "\n" exports)
  # Made again only when the exports or the import library change: a new archive at every configure
  # relinked FW.exe and FW_sim.exe, and a changed test source makes the build configure again.
  set(def ${FW_DELAY_IMPORT_DIR}/${library}.def)
  set(def_text "LIBRARY ${library}.dll\nEXPORTS\n${exports}\n")
  set(old_def_text "")
  if(EXISTS ${def})
    file(READ ${def} old_def_text)
  endif()
  if(NOT old_def_text STREQUAL def_text OR NOT EXISTS ${archive} OR ${import_library} IS_NEWER_THAN ${archive})
    file(WRITE ${def} "${def_text}")
    execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${def} --output-delaylib ${archive}
                            --dllname ${library}.dll
                    RESULT_VARIABLE failed)
    if(failed)
      file(REMOVE ${def})
      message(FATAL_ERROR "dlltool could not make ${archive}")
    endif()
  endif()
  set(${out_var} ${archive} PARENT_SCOPE)
endfunction()
if(FW_DELAY_IMPORTS)
  fw_delay_import_library(shell32 FW_DELAYED_SHELL32)
  fw_delay_import_library(comctl32 FW_DELAYED_COMCTL32)
  set(FW_DELAYED_IMPORTS ${FW_DELAYED_SHELL32} ${FW_DELAYED_COMCTL32})
endif()

function(fw_fill_load_config_directory target)
  if(NOT FW_LOAD_CONFIG)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,-Map=$<TARGET_FILE:${target}>.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/fill_load_config_directory.py
            $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.map
    VERBATIM)
endfunction()
add_executable(FW WIN32 ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${FW_LOAD_CONFIG_SOURCE} ${FW_RESOURCE_FILE})
target_link_libraries(FW PRIVATE fw_win fw_device_port ${FW_DELAYED_IMPORTS})
# -s: no symbol table after the last section, so the file ends exactly at its computed image size.
target_link_options(FW PRIVATE -municode -mwindows -s ${FW_STATIC_LINK} -Wl,--no-insert-timestamp)
fw_fill_load_config_directory(FW)

# The test programs' own code (assertions, fixtures, the window harness) is built unoptimized
# over one precompiled header of the system and test framework headers: it is most of each
# build's compile time and none of the shipped code. The product's code that the tests link
# (fw_win, fw_core, the simulator's port) keeps the build's own flags, as in FW.exe.
# OPTIMIZED_WHEN_EMULATED keeps the build's optimization in the 32-bit build, whose programs run
# in qemu's emulator: the in-process tests loop over whole programs and archives, and unoptimized
# they took four times as long there (the self-extraction injection test: 32 s, then 129 s).
function(fw_test_code target)
  set(headers ${ARGN})
  set(unoptimized TRUE)
  if("OPTIMIZED_WHEN_EMULATED" IN_LIST headers)
    list(REMOVE_ITEM headers OPTIMIZED_WHEN_EMULATED)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(unoptimized FALSE)
    endif()
  endif()
  if(unoptimized)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0>)
  else()
    # Optimized, GCC 12 inlines MinGW's wmemcpy into every std::wstring made from an empty wide
    # literal and reports reading 4 bytes of a 2-byte region, which the copy of 0 characters never
    # does: a false positive that would otherwise fail the build with warnings as errors.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-stringop-overread>)
  endif()
  if(headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()
set(FW_TEST_PRECOMPILED_HEADERS <windows.h> <gtest/gtest.h> <algorithm> <functional> <string> <vector>)

# The test binaries' CTest entries, one per GoogleTest suite (fw_add_gtest_suites).
include(${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/sim ${CMAKE_BINARY_DIR}/tests/sim)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/e2e ${CMAKE_BINARY_DIR}/tests/e2e)

# The file-system layer's seam: FW.exe takes the product's from fw_win (every call made);
# FW_sim.exe and the Windows tests link the simulator's as an object, which the linker takes in
# its place (it counts, records and fails chosen calls).
set(FW_FILE_FAILURE_SIM ${CMAKE_SOURCE_DIR}/tests/sim/file_failure_sim.cpp ${CMAKE_SOURCE_DIR}/tests/sim/file_rules_sim.cpp)
target_sources(FW_sim PRIVATE ${FW_FILE_FAILURE_SIM})
target_sources(windows_tests PRIVATE ${FW_FILE_FAILURE_SIM})

# Peers: the built executable read back by pefile and icoutils.
add_test(NAME fw_exe_peers
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/peers/check_fw_exe.py --arch ${FW_MANIFEST_ARCH} $<TARGET_FILE:FW>)

# The sample package beside the built program, so build/win32/FW.exe finds its Data folder as
# an unpacked updater does.
add_custom_command(TARGET FW POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/Data $<TARGET_FILE_DIR:FW>/Data)

# The benchmarks (scripts/bench.sh) measure the 64-bit build under 64-bit Wine; the shipped
# 32-bit build has none of them.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
endif()
