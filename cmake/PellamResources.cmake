# pellam_add_resources(<target> <TYPE> <name> <file> [<TYPE> <name> <file>]...)
# Embeds files into the program <target> (not a static library, whose
# registrations the linker would drop) as resources that
# platform/fs/resources.h finds by type and name, ignoring case. A type or name
# made of digits only is a number ("REGISTRY 100 server.rgs"). Relative files
# are taken from the current source folder. The bytes are included by the
# assembler; the generated source carries each file's hash, so that a changed
# file changes the source and no compiler cache reuses an old object.
set(PELLAM_RESOURCE_GEN ${CMAKE_CURRENT_LIST_DIR}/PellamResourceGen.cmake)

function(pellam_add_resources target)
  list(LENGTH ARGN count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "pellam_add_resources(${target}): expected TYPE name file triples")
  endif()
  get_property(index TARGET ${target} PROPERTY PELLAM_RESOURCE_BLOCKS)
  if(NOT index)
    set(index 0)
  endif()
  math(EXPR next "${index} + 1")
  set_property(TARGET ${target} PROPERTY PELLAM_RESOURCE_BLOCKS ${next})

  set(listing "")
  set(files "")
  set(seen "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR n "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET ARGN ${i} type)
    list(GET ARGN ${n} name)
    list(GET ARGN ${f} file)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(part type name)
      if(${part} MATCHES "^[0-9]+$" AND ${part} GREATER 65535)
        message(FATAL_ERROR "pellam_add_resources(${target}): ${${part}} is over 65535")
      endif()
      if(${part} MATCHES "[\"\\\\\n\t]" OR ${part} STREQUAL "")
        message(FATAL_ERROR "pellam_add_resources(${target}): bad resource ${part} '${${part}}'")
      endif()
    endforeach()
    string(TOUPPER "${type}\t${name}" key)
    if(key IN_LIST seen)
      message(FATAL_ERROR "pellam_add_resources(${target}): ${type} ${name} given twice")
    endif()
    list(APPEND seen "${key}")
    string(APPEND listing "${type}\t${name}\t${file}\n")
    list(APPEND files ${file})
  endforeach()

  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(listing_file ${gen_dir}/resources_${index}.txt)
  set(source ${gen_dir}/resources_${index}.cpp)
  file(CONFIGURE OUTPUT ${listing_file} CONTENT "${listing}" @ONLY)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DLISTING=${listing_file} -DOUTPUT=${source} -P ${PELLAM_RESOURCE_GEN}
    DEPENDS ${listing_file} ${files} ${PELLAM_RESOURCE_GEN}
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  # Each block defines the same file-local names: never merged into one unit.
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${source})
  target_link_libraries(${target} PRIVATE pellam_fs)
endfunction()
