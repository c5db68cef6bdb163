# Program files in the layouts the image-size rule covers or misreads, for the builders' tests:
# stripped as FW.exe is (covered), unstripped (a COFF symbol table after the sections) and
# stripped with a file alignment of 4096 (sections past the computed size). Built with the
# 32-bit MinGW compiler into FW_PROGRAM_LAYOUTS_DIR; fw_program_layouts is the target to depend
# on. Without that compiler (FW_PROGRAM_LAYOUTS_CC empty) no target is made.
set(FW_PROGRAM_LAYOUTS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/tiny_program.c)
function(fw_add_program_layouts compiler folder)
  set(outputs)
  foreach(layout stripped unstripped aligned4096)
    if(layout STREQUAL "unstripped")
      set(flags "")
    elseif(layout STREQUAL "stripped")
      set(flags -s)
    else()
      set(flags -s -Wl,--file-alignment,4096)
    endif()
    add_custom_command(OUTPUT ${folder}/${layout}.exe
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${compiler} -O1 ${flags} ${FW_PROGRAM_LAYOUTS_SOURCE} -o ${folder}/${layout}.exe
      DEPENDS ${FW_PROGRAM_LAYOUTS_SOURCE} VERBATIM)
    list(APPEND outputs ${folder}/${layout}.exe)
  endforeach()
  add_custom_target(fw_program_layouts ALL DEPENDS ${outputs})
endfunction()
