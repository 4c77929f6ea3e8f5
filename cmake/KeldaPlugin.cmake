# kelda_add_plugin(<target>
#   PIPL <description file under resources/>
#   SOURCES <files...>
#   [LIBRARIES <libs...>])
#
# Builds one plug-in library named after the PiPL's match name (AE_Kelda_Warp.so on Linux,
# AE_Kelda_Warp.dll on Windows) into ${KELDA_PLUGIN_DIR}, with its PiPL bytes generated from
# the description: beside the library on Linux, as a resource inside the DLL on Windows.
set(KELDA_PLUGIN_DIR ${CMAKE_BINARY_DIR}/plugins CACHE INTERNAL "")
set(KELDA_PIPL_TOOL ${CMAKE_SOURCE_DIR}/tools/pipl.py CACHE INTERNAL "")

function(kelda_add_plugin target)
  cmake_parse_arguments(ARG "" "PIPL" "SOURCES;LIBRARIES" ${ARGN})
  file(STRINGS ${ARG_PIPL} match_line REGEX "^match_name *=")
  string(REGEX REPLACE "^match_name *= *" "" match_name "${match_line}")
  if(match_name STREQUAL "")
    message(FATAL_ERROR "${ARG_PIPL} has no match_name")
  endif()

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${match_name}
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${KELDA_PLUGIN_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${KELDA_PLUGIN_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  if(NOT WIN32)
    # Unresolved symbols are errors at link time, not at load time in the host.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()

  set(pipl_bin ${KELDA_PLUGIN_DIR}/${match_name}.pipl)
  add_custom_command(
    OUTPUT ${pipl_bin}
    COMMAND Python3::Interpreter ${KELDA_PIPL_TOOL} ${ARG_PIPL} ${pipl_bin}
    DEPENDS ${ARG_PIPL} ${KELDA_PIPL_TOOL}
    COMMENT "PiPL of ${match_name}")
  add_custom_target(${target}_pipl DEPENDS ${pipl_bin})
  add_dependencies(${target} ${target}_pipl)
  set_property(GLOBAL APPEND PROPERTY KELDA_PLUGINS ${target})
endfunction()
