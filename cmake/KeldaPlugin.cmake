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
set(KELDA_EXPORTS_MAP ${CMAKE_SOURCE_DIR}/cmake/plugin_exports.map CACHE INTERNAL "")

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
    RUNTIME_OUTPUT_DIRECTORY ${KELDA_PLUGIN_DIR}
    KELDA_PIPL_DESCRIPTION ${ARG_PIPL})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  if(NOT WIN32)
    # Unresolved symbols are errors at link time, not at load time in the host; only the entry
    # points are exported.
    target_link_options(${target} PRIVATE -Wl,--no-undefined
                        -Wl,--version-script=${KELDA_EXPORTS_MAP})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELDA_EXPORTS_MAP})
  endif()

  if(WIN32)
    set(pipl_bin ${CMAKE_CURRENT_BINARY_DIR}/${match_name}.pipl)
  else()
    set(pipl_bin ${KELDA_PLUGIN_DIR}/${match_name}.pipl)
  endif()
  add_custom_command(
    OUTPUT ${pipl_bin}
    COMMAND Python3::Interpreter ${KELDA_PIPL_TOOL} ${ARG_PIPL} ${pipl_bin}
    DEPENDS ${ARG_PIPL} ${KELDA_PIPL_TOOL}
    COMMENT "PiPL of ${match_name}")
  add_custom_target(${target}_pipl DEPENDS ${pipl_bin})
  add_dependencies(${target} ${target}_pipl)
  if(WIN32)
    kelda_add_plugin_resources(${target} ${match_name} ${pipl_bin})
  endif()
  set_property(GLOBAL APPEND PROPERTY KELDA_PLUGINS ${target})
endfunction()

# The resources of a plug-in DLL: the PiPL bytes (type "PIPL", id 16000, language 1033) and the
# application manifest (type 24, id 2), compiled by windres from resources/plugin.rc.in.
set(KELDA_RC_TEMPLATE ${CMAKE_SOURCE_DIR}/resources/plugin.rc.in CACHE INTERNAL "")
set(KELDA_RC_MANIFEST ${CMAKE_SOURCE_DIR}/resources/plugin.manifest CACHE INTERNAL "")

function(kelda_add_plugin_resources target match_name pipl_bin)
  set(KELDA_RC_PIPL ${pipl_bin})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${match_name}.rc)
  configure_file(${KELDA_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the two files named in the script; the build must know it does.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${pipl_bin};${KELDA_RC_MANIFEST}")
endfunction()
