# cmake -DNM=<nm> -DLIBRARY=<.so> -P check_exports.cmake
# Fails unless every defined dynamic symbol of libpqalgo belongs to a class or
# record of PQAlgo.h, and the entry points the service relies on are there.
execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

set(classes CustParameters BluLightDefender TPQTransitionProcess PQAddressSlot CPQRszFW CPQDSFW CPQDCFW)
set(required
  "CustParameters::mPQCust"
  "CustParameters::getSymbol(char const*)"
  "BluLightDefender::onCalculate(ColorRegisters const&, ColorRegisters*)"
  "TPQTransitionProcess::onCalculate(TPQTransitionInput const&, TPQTransitionInput*)"
  "PQAddressSlot::get() const")

set(found "")
set(foreign "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_1}")
  if(symbol MATCHES "^__odr_asan[.]")
    continue()  # AddressSanitizer's ODR indicators
  endif()
  list(APPEND found "${symbol}")
  set(ours FALSE)
  foreach(class IN LISTS classes)
    string(FIND "${symbol}" "${class}::" at)
    if(at EQUAL 0)
      set(ours TRUE)
    endif()
  endforeach()
  if(NOT ours)
    list(APPEND foreign "${symbol}")
  endif()
endforeach()

if(foreign)
  message(FATAL_ERROR "${LIBRARY}: exports outside PQAlgo.h: ${foreign}")
endif()
foreach(symbol IN LISTS required)
  list(FIND found "${symbol}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY}: ${symbol} is not exported\n  found: ${found}")
  endif()
endforeach()
list(LENGTH found count)
message(STATUS "${LIBRARY}: ${count} exports, all from PQAlgo.h")
