# The pure core: no <windows.h>; built for Windows and natively (sanitizers, fuzzing).
set(FW_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/src/app/run_mode.cpp
  ${CMAKE_SOURCE_DIR}/src/catalogue/language_map.cpp
  ${CMAKE_SOURCE_DIR}/src/catalogue/catalogue_text.cpp
  ${CMAKE_SOURCE_DIR}/src/package/entry_name.cpp
  ${CMAKE_SOURCE_DIR}/src/package/folder_tree_rule.cpp
  ${CMAKE_SOURCE_DIR}/src/package/image_size.cpp
  ${CMAKE_SOURCE_DIR}/src/package/package_paths.cpp
  ${CMAKE_SOURCE_DIR}/src/package/package_text.cpp
)
