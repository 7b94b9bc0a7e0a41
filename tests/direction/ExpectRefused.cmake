# Builds TARGET in BUILD and passes only when the compiler refuses it for a
# header it cannot find: the include that goes against the direction.
include(${CMAKE_CURRENT_LIST_DIR}/MissingInclude.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} was built, although it includes against the direction")
endif()
lumo_missing_include("${out}${err}" "${HEADER}" refused)
if(NOT refused)
  message(FATAL_ERROR "${TARGET} failed, but not for its include of ${HEADER}:\n${out}${err}")
endif()
message(STATUS "refused as it should be: ${HEADER}")
