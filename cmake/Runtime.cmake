# The runnable tree: build/runtime/bin holds programs and libraries; config/, datadir/, luaScripts/,
# python/, samples/ and users/ are copied from runtime/ on every build, so runs never write into
# the sources.
set(KD_RUNTIME_SUBDIRS config datadir luaScripts python samples users)
set(_copy_cmds)
foreach(sub IN LISTS KD_RUNTIME_SUBDIRS)
  list(APPEND _copy_cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${KD_RUNTIME_DIR}/${sub}
                         COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/runtime/${sub} ${KD_RUNTIME_DIR}/${sub})
endforeach()
add_custom_target(kd_runtime_files ALL ${_copy_cmds}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KD_RUNTIME_DIR}/bin ${KD_RUNTIME_DIR}/logs
  COMMENT "Copying the runtime tree")

# Deliverable shared libraries register here so that the host stand-in knows what to load.
set_property(GLOBAL PROPERTY KD_DELIVERABLE_LIBS "")
function(kd_register_deliverable target)
  set_property(GLOBAL APPEND PROPERTY KD_DELIVERABLE_LIBS ${target})
endfunction()

# Called once at the end: hostsim depends on every deliverable library and is told their file names.
function(kd_finish_runtime)
  get_property(libs GLOBAL PROPERTY KD_DELIVERABLE_LIBS)
  if(TARGET hostsim)
    set(files "")
    foreach(lib IN LISTS libs)
      add_dependencies(hostsim ${lib})
      list(APPEND files "$<TARGET_FILE_NAME:${lib}>")
    endforeach()
    file(GENERATE OUTPUT ${KD_RUNTIME_DIR}/config/deliverables.txt CONTENT "$<JOIN:${files},\n>\n")
  endif()
endfunction()
