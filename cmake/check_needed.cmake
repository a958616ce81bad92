# cmake -DREADELF=<readelf> -DFILE=<elf file> -DALLOWED=<names> -P check_needed.cmake
# Checks the libraries an ELF file needs (its NEEDED entries, read with readelf -d):
# each must be one of ALLOWED, named without ".so" and its version
# ("libxml2.so.2" is "libxml2").
execute_process(COMMAND ${READELF} -d ${FILE}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${FILE}: ${err}")
endif()

set(needed "")
set(problems "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "\\(NEEDED\\)[^[]*\\[([^]]+)\\]")
    continue()
  endif()
  set(library "${CMAKE_MATCH_1}")
  list(APPEND needed "${library}")
  string(REGEX REPLACE "[.]so([.].*)?$" "" stem "${library}")
  list(FIND ALLOWED "${stem}" at)
  if(at EQUAL -1)
    string(APPEND problems "\n  needs a library it must not link: ${library}")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${FILE}:${problems}\n  allowed: ${ALLOWED}")
endif()
message(STATUS "${FILE} needs only allowed libraries: ${needed}")
