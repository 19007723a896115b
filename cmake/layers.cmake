# Include roots, one per layer. A source names a header by its folder
# ("ui/start_window.h"), but a target's include path holds only the roots of
# its own layer and of the layers it links, each root a tree of links to one
# folder's headers. A lower layer that includes a higher one therefore fails
# to compile, instead of depending on a convention.

# Gives `target` the include root made of the headers directly inside `folder`
# (relative to the source tree; subfolders belong to other targets).
function(quendal_include_root target folder)
  set(root "${PROJECT_BINARY_DIR}/include-roots/${target}")
  # Made afresh at every configure, so that a removed header leaves no link behind.
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${folder}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  foreach(header IN LISTS headers)
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${header}" "${root}/${header}" SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
