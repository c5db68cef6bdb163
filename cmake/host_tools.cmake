# Host tools and sources the builds take from the machine, found rather than named by path.

# GoogleTest's sources, built by the cross builds for their target (Debian's googletest package
# puts them in /usr/src/googletest). Sets FW_GOOGLETEST_SOURCE_DIR.
find_path(FW_GOOGLETEST_SOURCE_DIR NAMES googletest/src/gtest-all.cc googlemock/src/gmock-all.cc
  PATHS /usr/src /usr/local/src PATH_SUFFIXES googletest NO_CMAKE_FIND_ROOT_PATH
  DOC "GoogleTest's source tree (googletest and googlemock)")
if(NOT FW_GOOGLETEST_SOURCE_DIR)
  message(FATAL_ERROR "GoogleTest's sources not found: run scripts/setup.sh or set FW_GOOGLETEST_SOURCE_DIR")
endif()

# Python for the build steps and the tests that read our files back: the first python3 on the PATH
# that has the peers' modules. Debian's python3-pefile and python3-jsonschema install for the
# system's python3; a pyenv or virtual environment's python3 earlier on the PATH mostly lacks them.
# Sets Python3_EXECUTABLE (a -DPython3_EXECUTABLE=... given takes precedence).
function(fw_python_has_peer_modules result candidate)
  execute_process(COMMAND "${candidate}" -c "import pefile, jsonschema"
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
if(NOT Python3_EXECUTABLE)
  find_program(FW_PEER_PYTHON3 NAMES python3 VALIDATOR fw_python_has_peer_modules NO_CMAKE_FIND_ROOT_PATH
    DOC "python3 with pefile and jsonschema")
  if(NOT FW_PEER_PYTHON3)
    message(FATAL_ERROR "no python3 on the PATH has pefile and jsonschema: run scripts/setup.sh "
      "(python3-pefile, python3-jsonschema) or set Python3_EXECUTABLE")
  endif()
  set(Python3_EXECUTABLE "${FW_PEER_PYTHON3}")
endif()
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
