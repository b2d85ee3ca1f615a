# The test of one manual page (CTest man.<program>):
#
#   cmake -DGROFF=<groff> -DPAGE=<page.1> [-DPROGRAM=<executable>] -P check-man.cmake
#
# The page must render without a groff warning. With PROGRAM, every line of
# the program's --help must stand in the rendered page: running text may be
# refilled, so lines are compared with their blanks collapsed; a lone
# "Heading:" line must stand as the section heading HEADING.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${GROFF} -man -ww -z -Tascii ${PAGE} RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff status ${rc}:\n${warnings}")
endif()
if(NOT PROGRAM)
  return()
endif()

# Wide lines and no hyphenation, so refilled text keeps every word whole.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=400n -rHY=0 ${PAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE rendered ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PAGE}: groff status ${rc}: ${err}")
endif()
string(REGEX REPLACE "[ \t\n]+" " " rendered " ${rendered} ")
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with status ${rc}")
endif()

set(missing 0)
set(first TRUE)
while(NOT help STREQUAL "")
  string(FIND "${help}" "\n" nl)
  if(nl EQUAL -1)
    set(line "${help}")
    set(help "")
  else()
    string(SUBSTRING "${help}" 0 ${nl} line)
    math(EXPR nl "${nl} + 1")
    string(SUBSTRING "${help}" ${nl} -1 help)
  endif()
  if(first)
    string(REGEX REPLACE "^[Uu]sage: " "" line "${line}")
    set(first FALSE)
  endif()
  if(line MATCHES "^([A-Z][A-Za-z]*( [A-Za-z]+)?( [A-Za-z]+)?):$")
    string(TOUPPER "${CMAKE_MATCH_1}" line)
  endif()
  string(REGEX REPLACE "[ \t]+" " " line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(FIND "${rendered}" " ${line} " at)
  if(at EQUAL -1)
    message(SEND_ERROR "${PAGE} does not say what --help says: \"${line}\"")
    math(EXPR missing "${missing} + 1")
  endif()
endwhile()
if(missing GREATER 0)
  message(FATAL_ERROR "${missing} lines of ${PROGRAM} --help are missing from ${PAGE}")
endif()
