# kelda_add_shader_texts(<target> <name> <shader files...>)
#
# Scrambles the .vert/.frag files into the stored texts of the target's passes: generates
# <name>.h (one `extern const char k<File><Ext>[]` per file, e.g. kCopyPassFrag for
# copy_pass.frag) and <name>.cpp, adds them to the target and puts the header on its include
# path. The build fails when a character of a shader would be stored as NUL.
set(KELDA_SHADER_TOOL ${CMAKE_CURRENT_LIST_DIR}/scramble_shaders.py CACHE INTERNAL "")
set(KELDA_SHADER_KEY ${CMAKE_CURRENT_LIST_DIR}/../framework/render/shader_text.h CACHE INTERNAL "")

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
