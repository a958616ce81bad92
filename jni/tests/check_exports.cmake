# cmake -DNM=<nm> -DLIBRARY=<.so> "-DEXPECTED=<name;name...>" -P check_exports.cmake
# The library's defined dynamic symbols are exactly the expected names.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

# "<address> <type> <name>"; AddressSanitizer's ODR indicators are not exports.
set(found "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "^__odr_asan[.]")
      list(APPEND found "${name}")
    endif()
  endif()
endforeach()
list(SORT found)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY}: exports differ\n  found: ${found}\n  expected: ${expected}")
endif()
