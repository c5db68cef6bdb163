# The pure core: no <windows.h>; built for Windows and natively (sanitizers, fuzzing).
set(FW_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/src/app/run_mode.cpp
  ${CMAKE_SOURCE_DIR}/src/catalogue/language_map.cpp
  ${CMAKE_SOURCE_DIR}/src/catalogue/catalogue_text.cpp
  ${CMAKE_SOURCE_DIR}/src/discovery/device_info.cpp
  ${CMAKE_SOURCE_DIR}/src/discovery/drive_identity.cpp
  ${CMAKE_SOURCE_DIR}/src/discovery/driver_cycles.cpp
  ${CMAKE_SOURCE_DIR}/src/discovery/ready_devices.cpp
  ${CMAKE_SOURCE_DIR}/src/discovery/version_compare.cpp
  ${CMAKE_SOURCE_DIR}/src/package/image_size.cpp
  ${CMAKE_SOURCE_DIR}/src/package/package_paths.cpp
  ${CMAKE_SOURCE_DIR}/src/package/package_text.cpp
  ${CMAKE_SOURCE_DIR}/src/update/image_transfer.cpp
  ${CMAKE_SOURCE_DIR}/src/update/model_name.cpp
  ${CMAKE_SOURCE_DIR}/src/update/pass_through_block.cpp
)
