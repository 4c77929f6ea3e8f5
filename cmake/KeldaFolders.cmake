# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, so that a new
# effect, test area or benchmark only needs its own folder.
function(kelda_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
