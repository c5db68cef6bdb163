# Host build: the pure core under AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets.
option(FW_SANITIZE "Build with ASan and UBSan" ON)
if(FW_SANITIZE)
  set(FW_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(fw_core PUBLIC ${FW_SANITIZE_FLAGS})
  target_link_options(fw_core PUBLIC ${FW_SANITIZE_FLAGS})
endif()

find_package(GTest REQUIRED)
file(GLOB FW_NATIVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*_test.cpp)
# The simulator's pure parts (tests/sim/storage_scanner.cpp) serve the native tests as well.
add_executable(native_tests ${FW_NATIVE_TESTS} ${CMAKE_SOURCE_DIR}/tests/sim/storage_scanner.cpp)
target_include_directories(native_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/sim)
target_link_libraries(native_tests PRIVATE fw_core GTest::gtest_main)
target_compile_options(native_tests PRIVATE -Wall -Wextra)
add_test(NAME native_tests COMMAND native_tests)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/data ${CMAKE_BINARY_DIR}/tests/data)
