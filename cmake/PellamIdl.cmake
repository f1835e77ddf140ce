# pellam_add_idl(<target> <file.idl>...): generates, for each IDL file, the
# C++ interfaces, descriptors, proxies and stubs (platform/com/idl/idl_gen.py)
# and compiles them into <target>. A file's generated header is included as
# "<folder under the source root>/<stem>.h", e.g. "interfaces/engine.h".
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PELLAM_IDL_GEN ${CMAKE_CURRENT_LIST_DIR}/../platform/com/idl/idl_gen.py)

function(pellam_add_idl target)
  set(gen_root ${CMAKE_BINARY_DIR}/generated)
  foreach(idl IN LISTS ARGN)
    get_filename_component(abs ${idl} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    string(REGEX REPLACE "\\.idl$" "" stem ${rel})
    set(header ${gen_root}/${stem}.h)
    set(source ${gen_root}/${stem}.cpp)
    set(depfile ${gen_root}/${stem}.d)
    add_custom_command(
      OUTPUT ${header} ${source}
      COMMAND Python3::Interpreter -B ${PELLAM_IDL_GEN} --root ${CMAKE_SOURCE_DIR} --out ${gen_root}
              --depfile ${depfile} ${abs}
      DEPENDS ${abs} ${PELLAM_IDL_GEN} ${CMAKE_SOURCE_DIR}/platform/com/idl/idl_parser.py
      DEPFILE ${depfile}
      COMMENT "Generating ${rel}"
      VERBATIM)
    target_sources(${target} PRIVATE ${source} ${header})
  endforeach()
  target_include_directories(${target} PUBLIC ${gen_root})
endfunction()
