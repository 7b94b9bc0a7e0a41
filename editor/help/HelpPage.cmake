# Makes the help window's page from the user's guide, docs/guide.md, so that
# the two are one text: the guide in HTML, as GitHub shows it, inside the page
# of Lumo.html.in. The guide's raw HTML is kept (--unsafe): the anchors of the
# help topics ("topic1") are written in it.
#   cmake -DCMARK=cmark-gfm -DGUIDE=guide.md -DTEMPLATE=Lumo.html.in -DPAGE=Lumo.html -P HelpPage.cmake
foreach(var CMARK GUIDE TEMPLATE PAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "HelpPage.cmake: ${var} is not given")
  endif()
endforeach()

execute_process(COMMAND "${CMARK}" --unsafe --extension table "${GUIDE}"
  OUTPUT_VARIABLE body
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CMARK} ${GUIDE}: ${result}")
endif()

file(READ "${TEMPLATE}" page)
string(REPLACE "<!-- guide -->\n" "${body}" page "${page}")
file(WRITE "${PAGE}" "${page}")
