# Host build: the pure core under AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets;
# or, with FW_SANITIZE_THREAD, the native tests alone under ThreadSanitizer, so that a data race
# (the inventory is shared by the window thread and its workers) fails a test, not only a crash.
option(FW_SANITIZE "Build with ASan and UBSan" ON)
option(FW_SANITIZE_THREAD "Build the native tests with ThreadSanitizer instead" OFF)
if(FW_SANITIZE_THREAD)
  set(FW_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(FW_SANITIZE)
  set(FW_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(FW_SANITIZE_FLAGS)
  target_compile_options(fw_core PUBLIC ${FW_SANITIZE_FLAGS})
  target_link_options(fw_core PUBLIC ${FW_SANITIZE_FLAGS})
endif()

if(CMAKE_CROSSCOMPILING)
  # The 32-bit build: googletest from its sources, built for the target.
  include(${CMAKE_SOURCE_DIR}/cmake/host_tools.cmake)
  add_subdirectory(${FW_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  fw_allow_warnings(gtest gtest_main gmock gmock_main)
  target_compile_options(gtest PRIVATE -O0)
  target_compile_options(gtest_main PRIVATE -O0)
else()
  find_package(GTest REQUIRED)
endif()
# The pure core deflates the builder's blocks with zlib, writes its archive and reads packages with minizip, from
# the zlib source package as the Windows builds take it (scripts/setup.sh fetches it).
find_package(ZLIB REQUIRED)
target_link_libraries(fw_core PUBLIC ZLIB::ZLIB)
include(${CMAKE_SOURCE_DIR}/cmake/minizip_sources.cmake)
add_library(minizip STATIC ${FW_MINIZIP_DIR}/zip.c ${FW_MINIZIP_DIR}/unzip.c ${FW_MINIZIP_DIR}/ioapi.c)
target_include_directories(minizip SYSTEM PUBLIC ${FW_MINIZIP_DIR})
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
fw_allow_warnings(minizip)
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
target_link_libraries(fw_core PUBLIC minizip)

# fw-pack: the builder for Linux build servers, from the same core as FW.exe -zip.
add_library(fw_pack_posix STATIC ${CMAKE_SOURCE_DIR}/src/fwpack/posix_tree.cpp
  ${CMAKE_SOURCE_DIR}/src/fwpack/posix_builder.cpp)
target_link_libraries(fw_pack_posix PUBLIC fw_core)
# 64-bit file offsets on a 32-bit build too (the native-i686 preset).
target_compile_definitions(fw_pack_posix PUBLIC _FILE_OFFSET_BITS=64)
target_compile_options(fw_pack_posix PRIVATE -Wall -Wextra -Wpedantic)
add_executable(fw-pack ${CMAKE_SOURCE_DIR}/src/fwpack/fw_pack_main.cpp)
target_link_libraries(fw-pack PRIVATE fw_pack_posix)
target_compile_options(fw-pack PRIVATE -Wall -Wextra -Wpedantic)
install(TARGETS fw-pack RUNTIME DESTINATION bin)
file(GLOB FW_NATIVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*_test.cpp)
# The simulator's pure parts (tests/sim/storage_scanner.cpp) serve the native tests as well.
add_executable(native_tests ${FW_NATIVE_TESTS} ${CMAKE_SOURCE_DIR}/tests/sim/storage_scanner.cpp)
target_include_directories(native_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/sim)
target_link_libraries(native_tests PRIVATE fw_core fw_pack_posix GTest::gtest_main)
# The tests' own code unoptimized in every preset (the 32-bit one builds the core optimized):
# it is most of the compile time and none of the shipped code.
target_compile_options(native_tests PRIVATE -Wall -Wextra -O0)
target_precompile_headers(native_tests PRIVATE <gtest/gtest.h> <cstdint> <string> <vector>)
# The simulated scanner moves whole firmware images byte by byte: it keeps the build's flags.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/sim/storage_scanner.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O2>" SKIP_PRECOMPILE_HEADERS ON)
# The program files the builders refuse or accept, made by the 32-bit MinGW compiler when the
# machine has it (the fw-pack tests skip those cases otherwise).
find_program(FW_PROGRAM_LAYOUTS_CC NAMES i686-w64-mingw32-gcc-posix i686-w64-mingw32-gcc)
if(FW_PROGRAM_LAYOUTS_CC)
  include(${CMAKE_SOURCE_DIR}/tests/programs/program_layouts.cmake)
  fw_add_program_layouts(${FW_PROGRAM_LAYOUTS_CC} ${CMAKE_BINARY_DIR}/tests/program-layouts)
  add_dependencies(native_tests fw_program_layouts)
  target_compile_definitions(native_tests PRIVATE FW_PROGRAM_LAYOUTS_DIR="${CMAKE_BINARY_DIR}/tests/program-layouts")
endif()
# fw-pack's own command line is tested by starting it.
add_dependencies(native_tests fw-pack)
target_compile_definitions(native_tests PRIVATE FW_PACK_BINARY="$<TARGET_FILE:fw-pack>")
# One entry per suite, native_tests.<Suite> (cmake/gtest_suites.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake)
if(FW_SANITIZE_THREAD)
  # The image transfer runs on one thread and is slow under ThreadSanitizer: it stays in the
  # default build's run.
  fw_add_gtest_suites(native_tests SOURCES ${FW_NATIVE_TESTS} EXCLUDE ImageTransfer.*
    PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
else()
  fw_add_gtest_suites(native_tests SOURCES ${FW_NATIVE_TESTS})
endif()
if(FW_SANITIZE_THREAD OR CMAKE_CROSSCOMPILING)
  return()  # the fuzz targets and data checks run in the default build
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/data ${CMAKE_BINARY_DIR}/tests/data)
# The set-up's choice of the Debian archive, read by apt itself from sample sources lists.
add_test(NAME setup_debian_mirror COMMAND bash ${CMAKE_SOURCE_DIR}/tests/setup/debian_mirror_test.sh)
# The rooms of src/ and what each may include (the README's layout).
add_test(NAME include_rooms COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/layout/check_include_rooms.py ${CMAKE_SOURCE_DIR}/src)
