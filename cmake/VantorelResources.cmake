# vr_link_ui_resources(target)
#     Links the program's resources (vantorel/program_resources.rc: the manifest
#     and every dialog template) into a program: Vantorel.exe and each Wine test program
#     that opens a dialog from its template. Does nothing where there are none (native).
function(vr_link_ui_resources target)
  if(TARGET ${target} AND TARGET vr_ui_resources)
    target_link_libraries(${target} PRIVATE vr_ui_resources)
  endif()
endfunction()
