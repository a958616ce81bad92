# cmake -DNM=<nm> -DLIBRARY=<.so> -DEXPORTS=<0|1> -P check_exports.cmake
# EXPORTS=1: the library's defined dynamic symbols are exactly the eight
# tables, each of its size in bytes. EXPORTS=0: it defines none of them.
set(tables
  pqparam_mapping=12 pqparam_table=392 primary_pqindex=10024 tdshpindex=7008
  cust_gamma=46080 dcindex=2544 pqtransition_bright2dark=64 pqtransition_dark2bright=64)

execute_process(COMMAND ${NM} -D -S --defined-only ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

# "<address> <size> <type> <name>", or "<address> <type> <name>" without a size.
# AddressSanitizer's ODR indicators (__odr_asan.<name>) are not exports of the library.
set(found "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES " __odr_asan[.]")
    continue()
  elseif(line MATCHES "^[0-9a-fA-F]+ ([0-9a-fA-F]+) [A-Za-z] ([^ ]+)$")
    math(EXPR size "0x${CMAKE_MATCH_1}")
    list(APPEND found "${CMAKE_MATCH_2}=${size}")
  elseif(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
    list(APPEND found "${CMAKE_MATCH_1}=none")
  endif()
endforeach()

if(EXPORTS)
  list(SORT found)
  set(expected ${tables})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY}: exports differ\n  found: ${found}\n  expected: ${expected}")
  endif()
else()
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "=.*" "" name "${entry}")
    foreach(table IN LISTS tables)
      string(REGEX REPLACE "=.*" "" table_name "${table}")
      if(name STREQUAL table_name)
        message(FATAL_ERROR "${LIBRARY}: exports ${name}")
      endif()
    endforeach()
  endforeach()
endif()
list(LENGTH found count)
message(STATUS "${LIBRARY}: ${count} exports as expected")
