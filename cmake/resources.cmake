# Files compiled into a build product at build time, so that it reads nothing from disk at run time.

# Adds to `target` a generated source that holds each "Id=file" of ENTRIES (files relative to the
# calling folder) and defines FUNCTION, declared in HEADER inside NAMESPACE, which gives the contents
# of an ENUM value: std::span<const unsigned char> for KIND bytes, std::string_view for KIND text.
# EMPTY lists the values of ENUM that name no file.
function(quendal_embed_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;NAMESPACE;ENUM;FUNCTION;KIND" "ENTRIES;EMPTY")
  set(inputs)
  foreach(entry IN LISTS arg_ENTRIES)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 1 file)
    list(APPEND inputs "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(script "${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake")
  file(RELATIVE_PATH label "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${output}" "-DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}" "-DLABEL=${label}"
            "-DENTRIES=${arg_ENTRIES}" "-DEMPTY=${arg_EMPTY}" "-DHEADER=${arg_HEADER}"
            "-DNAMESPACE=${arg_NAMESPACE}" "-DENUM=${arg_ENUM}" "-DFUNCTION=${arg_FUNCTION}" "-DKIND=${arg_KIND}"
            -P "${script}"
    DEPENDS ${inputs} "${script}"
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
