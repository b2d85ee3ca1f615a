# Writes a tool's manual page from its own --help and --version output, so the
# page says what --help says. Run at build time:
#
#   cmake -DPROGRAM=<executable> -DNAME=<name> -DSUMMARY=<one line>
#         -DVERSION=<version> -DSEE_ALSO=<name,name,...> -DOUT=<page.1> -P help2man.cmake
#
# The --help text is read as: a first line "Usage: <name> <arguments>", then
# paragraphs separated by blank lines. A paragraph whose first line is a lone
# "Heading:" of one to three words opens a section of that name; lines that start at the margin are
# running text, indented lines (option tables, column lists, examples) are kept
# as they stand. The build stops when --version does not print
# "<name> <version>", the version set in CMakeLists.txt.
cmake_minimum_required(VERSION 3.25)
foreach(v PROGRAM NAME SUMMARY VERSION OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "help2man.cmake: -D${v}=... is required")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --version RESULT_VARIABLE rc OUTPUT_VARIABLE version_text ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT version_text STREQUAL "${NAME} ${VERSION}\n")
  message(FATAL_ERROR "${NAME} --version printed \"${version_text}\" (status ${rc}), not \"${NAME} ${VERSION}\"")
endif()
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} --help ended with status ${rc}: ${err}")
endif()

# CMake lists split at ';' outside square brackets, a backslash escapes the
# ';' after it, and list operations drop empty elements: stand-ins for the
# three characters, put back line by line, and each line led by a '|'.
string(ASCII 1 semi)
string(ASCII 2 open)
string(ASCII 3 close)
string(ASCII 4 backslash)
string(REPLACE ";" "${semi}" help "${help}")
string(REPLACE "[" "${open}" help "${help}")
string(REPLACE "]" "${close}" help "${help}")
string(REPLACE "\\" "${backslash}" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";|" lines "|${help}")

# One line of text in roff: backslashes and minus signs as themselves, and a
# leading period or apostrophe not taken for a request.
function(roff_line text out)
  string(REPLACE "${semi}" ";" text "${text}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
  string(REPLACE "${backslash}" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

list(POP_FRONT lines usage)
string(SUBSTRING "${usage}" 1 -1 usage)
if(NOT usage MATCHES "^[Uu]sage: ${NAME}( (.*))?$")
  message(FATAL_ERROR "${NAME} --help does not begin with \"Usage: ${NAME} ...\"")
endif()
roff_line("${CMAKE_MATCH_2}" arguments)
string(TOUPPER "${NAME}" title)
roff_line("${NAME}" name_roff)
roff_line("${SUMMARY}" summary_roff)

set(page ".\\\" Generated from ${NAME} --help by cmake/help2man.cmake: edit the --help text instead.\n")
string(APPEND page ".TH ${title} 1 \"\" \"hgrvet ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name_roff} \\- ${summary_roff}\n")
string(APPEND page ".SH SYNOPSIS\n.B ${name_roff}\n${arguments}\n")

set(section "")      # the section being written; DESCRIPTION until a heading
set(mode none)       # none, text or verbatim: what the last line written was
set(para_start TRUE) # the next line opens a paragraph
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 1 -1 line)
  if(line STREQUAL "")
    if(mode STREQUAL "verbatim")
      string(APPEND page ".fi\n")
    endif()
    set(mode none)
    set(para_start TRUE)
    continue()
  endif()
  if(para_start AND line MATCHES "^([A-Z][A-Za-z]*( [A-Za-z]+)?( [A-Za-z]+)?):$")
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    string(APPEND page ".SH ${heading}\n")
    set(section "${heading}")
    set(para_start FALSE)
    continue()
  endif()
  if(section STREQUAL "")
    string(APPEND page ".SH DESCRIPTION\n")
    set(section DESCRIPTION)
  endif()
  roff_line("${line}" text)
  if(line MATCHES "^[ \t]")
    if(NOT mode STREQUAL "verbatim")
      if(para_start OR mode STREQUAL "text")
        string(APPEND page ".PP\n")
      endif()
      string(APPEND page ".nf\n")
      set(mode verbatim)
    endif()
  else()
    if(mode STREQUAL "verbatim")
      string(APPEND page ".fi\n")
    endif()
    if(para_start OR mode STREQUAL "verbatim")
      string(APPEND page ".PP\n")
    endif()
    set(mode text)
  endif()
  string(APPEND page "${text}\n")
  set(para_start FALSE)
endforeach()
if(mode STREQUAL "verbatim")
  string(APPEND page ".fi\n")
endif()

if(SEE_ALSO)
  string(REPLACE "," ";" others "${SEE_ALSO}")
  set(refs "")
  foreach(other IN LISTS others)
    roff_line("${other}" other)
    list(APPEND refs ".BR ${other} (1)")
  endforeach()
  list(JOIN refs ",\n" refs)
  string(APPEND page ".SH SEE ALSO\n${refs}\n")
endif()

file(WRITE ${OUT} "${page}")
