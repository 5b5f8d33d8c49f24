cmake_policy(SET CMP0007 NEW)
# Runs the reach check on the small program in fixture/ and compares what it
# reports with fixture/expected.txt, in any order.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(entries "")
foreach(name main.cpp parts.cpp)
  string(APPEND entries "{\"directory\": \"${WORK}\", \"command\": \"c++ -std=c++20 -I${FIXTURE} -c ${FIXTURE}/${name} -o ${name}.o\", \"file\": \"${FIXTURE}/${name}\"},\n")
endforeach()
string(REGEX REPLACE ",\n$" "" entries "${entries}")
file(WRITE ${WORK}/compile_commands.json "[${entries}]\n")
execute_process(
  COMMAND ${RUN} ${WORK} -j 2 --src ${FIXTURE} --kept ${FIXTURE}/kept.txt
          --tool-dir ${TOOL_DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "the check should fail with 1, not '${rc}':\n${out}${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
list(FILTER lines INCLUDE REGEX "^  ")
list(SORT lines)
file(STRINGS ${FIXTURE}/expected.txt expected)
list(TRANSFORM expected REPLACE "^  KEPT" "  ${FIXTURE}/kept.txt")
list(SORT expected)
if(NOT lines STREQUAL expected)
  string(REPLACE ";" "\n" got "${lines}")
  string(REPLACE ";" "\n" want "${expected}")
  message(FATAL_ERROR "the check reported\n${got}\ninstead of\n${want}\n(whole output:\n${out}${err})")
endif()
