# Writes a twin of one of the strip programs' texts: the text TEXT with each of DEFINES (a comma-
# separated list) defined after its version line, into TWIN.
file(READ ${TEXT} text)
string(FIND "${text}" "#version 120\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${TEXT} does not begin with #version 120")
endif()
set(head "#version 120\n")
string(REPLACE "," ";" defines "${DEFINES}")
foreach(define ${defines})
  string(APPEND head "#define ${define}\n")
endforeach()
string(REPLACE "#version 120\n" "${head}" text "${text}")
file(WRITE ${TWIN} "${text}")
