# kelda_add_shader_texts(<target> <name> <shader files...>)
#
# Scrambles the .vert/.frag files into the stored texts of the target's passes: generates
# <name>.h (one `extern const char k<File><Ext>[]` per file, e.g. kCopyPassFrag for
# copy_pass.frag) and <name>.cpp, adds them to the target and puts the header on its include
# path. The build fails when a character of a shader would be stored as NUL.
set(KELDA_SHADER_TOOL ${CMAKE_CURRENT_LIST_DIR}/scramble_shaders.py CACHE INTERNAL "")
set(KELDA_SHADER_KEY ${CMAKE_CURRENT_LIST_DIR}/../framework/render/shader_text.h CACHE INTERNAL "")
set(KELDA_SHADER_VARIANT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/shader_variant.cmake CACHE INTERNAL "")

function(kelda_add_shader_texts target name)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/shader_texts)
  set(shaders)
  foreach(file ${ARGN})
    get_filename_component(path ${file} ABSOLUTE)
    list(APPEND shaders ${path})
  endforeach()
  add_custom_command(
    OUTPUT ${out_dir}/${name}.h ${out_dir}/${name}.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND Python3::Interpreter ${KELDA_SHADER_TOOL} ${KELDA_SHADER_KEY}
            ${out_dir}/${name}.h ${out_dir}/${name}.cpp ${shaders}
    DEPENDS ${KELDA_SHADER_TOOL} ${KELDA_SHADER_KEY} ${shaders}
    COMMENT "Stored shader texts ${name}")
  target_sources(${target} PRIVATE ${out_dir}/${name}.h ${out_dir}/${name}.cpp)
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()

# kelda_shader_variant(<variable> <shader> [<suffix> <define>...])
#
# Writes a variant of a shader text into the build tree and appends its path to <variable>, for
# kelda_add_shader_texts: the text of <shader> with each <define>, a name without a value, defined
# after its version line (`#define <define>`), named <shader's name>_<suffix> (slice_mesh.frag,
# suffix whole: slice_mesh_whole.frag, stored as kSliceMeshWholeFrag). Every line
# `#include "<file>"` of the text is replaced by that file, read from the shader's folder, so that
# several shaders share one text. Without a suffix the variant is the shader itself with its
# included texts, under its own name. A pass builds a variant's program with BuildVariantOf
# (framework/render/passes.h).
function(kelda_shader_variant variable shader)
  get_filename_component(path ${shader} ABSOLUTE)
  get_filename_component(name ${path} NAME)
  set(defines)
  if(ARGC GREATER 2)
    get_filename_component(stem ${path} NAME_WLE)
    get_filename_component(extension ${path} LAST_EXT)
    set(name ${stem}_${ARGV2}${extension})
    list(SUBLIST ARGN 1 -1 defines)
  endif()
  foreach(define ${defines})
    if(NOT define MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "kelda_shader_variant: ${define} is not a name: a define has no value")
    endif()
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/shader_variants/${name})
  string(REPLACE ";" "," defines "${defines}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSHADER=${path} -DVARIANT=${out} -DDEFINES=${defines}
            -P ${KELDA_SHADER_VARIANT_SCRIPT}
    DEPENDS ${path} ${KELDA_SHADER_VARIANT_SCRIPT}
    DEPFILE ${out}.d
    COMMENT "Shader variant ${name}")
  set(${variable} ${${variable}} ${out} PARENT_SCOPE)
endfunction()
