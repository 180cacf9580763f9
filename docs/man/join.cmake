# join.cmake — writes one program's manual page source for scdoc: its page with the sections and
# entries every page shares (shared/*.scd) joined in.
#
# Usage:  cmake -DPAGE=docs/man/freqchar.1.scd -DOUTPUT=man/freqchar.1.scd -DPROGRAM=freqchar
#               -DPACKAGE=acsplot "-DPROGRAMS=transient freqchar ampphase mikhailov" -P join.cmake
# A line "@include NAME" of the page becomes the text of shared/NAME. Then, in the page and in
# what was joined in, @PROGRAM@ becomes the program's name, @PACKAGE@ the package's and
# @SEE_ALSO@ the other programs' pages.
# Errors: a missing file, or a "@include" or an @WORD@ left over: a message and exit status 1;
# OUTPUT is then not written.
cmake_minimum_required(VERSION 3.25)
foreach(variable PAGE OUTPUT PROGRAM PACKAGE PROGRAMS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "join.cmake needs -D${variable}=...")
  endif()
endforeach()
get_filename_component(shared "${CMAKE_CURRENT_LIST_DIR}/shared" ABSOLUTE)

file(READ "${PAGE}" text)
while(text MATCHES "(^|\n)@include ([^\n]*)\n")
  set(name "${CMAKE_MATCH_2}")
  if(NOT EXISTS "${shared}/${name}")
    message(FATAL_ERROR "${PAGE}: no shared/${name} to include")
  endif()
  file(READ "${shared}/${name}" part)
  string(REPLACE "@include ${name}\n" "${part}" text "${text}")
endwhile()

separate_arguments(programs UNIX_COMMAND "${PROGRAMS}")
set(see_also "")
foreach(other IN LISTS programs)
  if(NOT other STREQUAL PROGRAM)
    if(see_also)
      string(APPEND see_also ", ")
    endif()
    string(APPEND see_also "*${other}*(1)")
  endif()
endforeach()
string(REPLACE "@PROGRAM@" "${PROGRAM}" text "${text}")
string(REPLACE "@PACKAGE@" "${PACKAGE}" text "${text}")
string(REPLACE "@SEE_ALSO@" "${see_also}" text "${text}")
if(text MATCHES "@include|@[A-Z_]+@")
  message(FATAL_ERROR "${PAGE}: \"${CMAKE_MATCH_0}\" is left after joining")
endif()
file(WRITE "${OUTPUT}" "${text}")
