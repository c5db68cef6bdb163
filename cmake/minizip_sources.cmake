# Where the minizip sources are: contrib/minizip of Debian's zlib source package, fetched into the
# build cache by scripts/setup.sh and never committed. Sets FW_MINIZIP_DIR.
if(DEFINED ENV{FW_CACHE})
  set(FW_BUILD_CACHE "$ENV{FW_CACHE}")
else()
  set(FW_BUILD_CACHE "$ENV{HOME}/.cache/quorvel-fw")
endif()
set(FW_MINIZIP_DIR "${FW_BUILD_CACHE}/minizip" CACHE PATH "minizip sources (contrib/minizip of zlib)")
if(NOT EXISTS "${FW_MINIZIP_DIR}/zip.c")
  message(FATAL_ERROR "minizip sources missing in ${FW_MINIZIP_DIR}: run scripts/setup.sh")
endif()
