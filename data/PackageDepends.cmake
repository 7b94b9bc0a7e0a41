# Read by cpack as it builds the .deb: the packages that hold the files Qt
# loads at run time (CPACK_LUMO_RUNTIME_FILES, see Package.cmake) on this
# machine become dependencies, beside those that dpkg-shlibdeps finds.

# The package that holds file, as dpkg knows it ("libqt6svg6:amd64: /usr/lib/...";
# a diverted file has lines of its own first).
function(lumo_owner file out)
  execute_process(COMMAND dpkg-query --search ${file}
    OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_VARIABLE error)
  string(REGEX MATCH "(^|\n)([a-z0-9][a-z0-9+.-]*)(:[a-z0-9-]+)?(, [^:]+)?: /" owner "${owner}")
  if(NOT status EQUAL 0 OR NOT CMAKE_MATCH_2)
    message(FATAL_ERROR "No Debian package holds ${file}, which the program needs "
      "(bash scripts/install-deps.sh installs it): ${error}")
  endif()
  set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

set(lumo_linked)
foreach(file IN LISTS CPACK_LUMO_LINKED_FILES)
  lumo_owner(${file} owner)
  list(APPEND lumo_linked ${owner})
endforeach()
set(lumo_depends)
foreach(file IN LISTS CPACK_LUMO_RUNTIME_FILES)
  lumo_owner(${file} owner)
  list(FIND lumo_linked ${owner} linked)
  if(linked EQUAL -1)
    list(APPEND lumo_depends ${owner})
  endif()
endforeach()
# Qt's core library provides the version of that interface as a virtual
# package: qt6-base-private-abi on Debian 13, qt6-base-abi on Debian 12.
lumo_owner(${CPACK_LUMO_QT_CORE_FILE} qt_core)
execute_process(COMMAND dpkg-query -W -f=\${Provides} ${qt_core} OUTPUT_VARIABLE provides)
if(provides MATCHES "(qt6-base-private-abi \\(= [^)]+\\))")
  list(APPEND lumo_depends "${CMAKE_MATCH_1}")
elseif(provides MATCHES "(qt6-base-abi \\(= [^)]+\\))")
  list(APPEND lumo_depends "${CMAKE_MATCH_1}")
else()
  message(FATAL_ERROR "${qt_core} names no version of Qt's private interface: ${provides}")
endif()
list(REMOVE_DUPLICATES lumo_depends)
list(JOIN lumo_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
