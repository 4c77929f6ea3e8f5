# Writes a shader variant (kelda_shader_variant in KeldaShaders.cmake): the text SHADER with each
# name of DEFINES (a comma-separated list of names, without values) defined after its version
# line, `#define NAME`, and each line `#include "<file>"` replaced by that file from the shader's
# folder, into VARIANT; and the files it read into VARIANT.d, so that the build writes it again
# when any of them changes.
file(READ ${SHADER} text)
if(NOT text MATCHES "^#version [0-9]+\n")
  message(FATAL_ERROR "${SHADER} does not begin with a version line")
endif()
set(head "${CMAKE_MATCH_0}")
string(LENGTH "${head}" length)
string(SUBSTRING "${text}" ${length} -1 body)
string(REPLACE "," ";" defines "${DEFINES}")
foreach(define ${defines})
  string(APPEND head "#define ${define}\n")
endforeach()

get_filename_component(folder ${SHADER} DIRECTORY)
set(read ${SHADER})
while(body MATCHES "(^|\n)#include \"([^\"\n]+)\"\n")
  set(file ${CMAKE_MATCH_2})
  file(READ ${folder}/${file} included)
  # An included text is one level deep: it includes nothing itself.
  if(included MATCHES "(^|\n)#include ")
    message(FATAL_ERROR "${folder}/${file}, included by ${SHADER}, includes a text itself")
  endif()
  if(NOT included MATCHES "\n$")
    string(APPEND included "\n")
  endif()
  string(REPLACE "#include \"${file}\"\n" "${included}" body "${body}")
  list(APPEND read ${folder}/${file})
endwhile()

file(WRITE ${VARIANT} "${head}${body}")
list(JOIN read " " dependencies)
file(WRITE ${VARIANT}.d "${VARIANT}: ${dependencies}\n")
