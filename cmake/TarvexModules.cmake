# Each module of src/ is included as "module/header.h". A target sees a module's headers only
# when it links that module: the module's folder is reached through a link of its own under the
# build folder, and only that link's parent is put on the module's public include path.
function(tarvex_module_headers target module)
  set(root ${PROJECT_BINARY_DIR}/module-include/${module})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${module})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${module} ${root}/${module} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
