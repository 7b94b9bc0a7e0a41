# lumo_missing_include(OUTPUT HEADER RESULT): RESULT is true when the compiler
# output says that HEADER was not found, in GCC's words ("HEADER: No such file
# or directory") or clang's ("'HEADER' file not found").
function(lumo_missing_include output header result)
  # Header names hold letters, "/", "_" and "."; only the dot means more in a regex.
  string(REPLACE "." "\\." h "${header}")
  if(output MATCHES "${h}: No such file or directory" OR output MATCHES "'${h}' file not found")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
