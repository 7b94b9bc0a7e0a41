# Each of the compilers GXX and CLANGXX compiles a file that includes HEADER,
# which it cannot find; the direction tests must read its message as the
# refusal they wait for, whichever compiler builds the tree.
include(${CMAKE_CURRENT_LIST_DIR}/MissingInclude.cmake)
set(source ${WORK}/includes-missing.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
foreach(compiler "${GXX}" "${CLANGXX}")
  if(NOT EXISTS "${compiler}")
    message(FATAL_ERROR "no compiler at \"${compiler}\" (scripts/install-deps.sh installs g++ and clang)")
  endif()
  execute_process(COMMAND ${compiler} -fsyntax-only ${source}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  lumo_missing_include("${out}${err}" "${HEADER}" refused)
  if(result EQUAL 0 OR NOT refused)
    message(FATAL_ERROR "${compiler}'s refusal is not read as a missing ${HEADER}:\n${out}${err}")
  endif()
  message(STATUS "${compiler}: read as a missing ${HEADER}")
endforeach()
