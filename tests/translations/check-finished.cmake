# cmake -DLUPDATE=... -DSOURCES=LIST -DTS=CATALOGUE -DWORK=DIR [-DLANGUAGE=ru_RU] [-DOPTIONS=...] -P check-finished.cmake
#
# Runs lupdate over the code into a copy of the catalogue, as the target
# update_translations does into the catalogue itself, and fails when a text
# of the code has no finished Russian there (a new or reworded text), when
# the catalogue keeps one that the code no longer has, or when a translation
# or one of its plural forms is empty.
cmake_minimum_required(VERSION 3.25)

foreach(var LUPDATE SOURCES TS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-finished.cmake: ${var} is not given")
  endif()
endforeach()

if(NOT DEFINED LANGUAGE)
  set(LANGUAGE ru_RU)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
configure_file(${TS} ${copy} COPYONLY)
execute_process(COMMAND ${LUPDATE} ${OPTIONS} @${SOURCES} -ts ${copy}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}):\n${out}${err}")
endif()
# lupdate names a place in the code (FILE:LINE: ...) where it could not
# read a tr() well: a class it does not know, a text that is no literal.
if(err MATCHES "[^\n]+:[0-9]+: [^\n]+")
  message(FATAL_ERROR "lupdate warns:\n${err}")
endif()

file(READ ${copy} ts)
# lrelease takes the plural rules from the catalogue's language.
if(NOT ts MATCHES "<TS [^>]*language=\"${LANGUAGE}\"")
  message(FATAL_ERROR "${TS}: the catalogue does not say that it is in its language (language=\"${LANGUAGE}\")")
endif()

set(faults "")
set(count 0)
set(rest "${ts}")
while(TRUE)
  string(FIND "${rest}" "<message" start)
  if(start EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" "</message>" end)
  string(SUBSTRING "${rest}" 0 ${end} message)
  math(EXPR end "${end} + 10")
  string(SUBSTRING "${rest}" ${end} -1 rest)
  math(EXPR count "${count} + 1")
  string(REGEX MATCH "<source>([^<]*)</source>" unused "${message}")
  set(source "${CMAKE_MATCH_1}")
  if(message MATCHES "type=\"unfinished\"")
    string(APPEND faults "  unfinished: ${source}\n")
  elseif(message MATCHES "type=\"(vanished|obsolete)\"")
    string(APPEND faults "  no longer in the code, or in a folder that translations/CMakeLists.txt does not list: ${source}\n")
  elseif(message MATCHES "<translation[^>]*/>" OR message MATCHES "<translation[^>]*>[ \t\n]*</translation>"
         OR message MATCHES "<numerusform[^>]*/>" OR message MATCHES "<numerusform[^>]*>[ \t\n]*</numerusform>")
    string(APPEND faults "  empty: ${source}\n")
  endif()
endwhile()

if(count EQUAL 0)
  message(FATAL_ERROR "lupdate found no text to translate in the code")
endif()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${TS} is not finished; run the target update_translations and translate:\n${faults}")
endif()
message(STATUS "${count} texts, each translated")
