# Fails when a file of the loaded library, other than the entry points' own, initialises a
# namespace-scope object at load. The start-up block runs at load and builds the dialogs; C++
# leaves the order of those initialisations across files unspecified, so anything the block
# reads must be a constant or built on first use. Qt's resource registration is self-contained.
# Usage: cmake -DNM=<nm> -DLIBRARY=<the built module> -P CheckLoadOrder.cmake
execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_I_[A-Za-z0-9_.]+" initialisers "${symbols}")
set(offenders)
set(seen_entry_points FALSE)
foreach(init IN LISTS initialisers)
  if(init STREQUAL "_GLOBAL__sub_I_Exports.cpp")
    set(seen_entry_points TRUE)
  elseif(NOT init MATCHES "^_GLOBAL__sub_I_qrc_")
    list(APPEND offenders ${init})
  endif()
endforeach()
if(NOT seen_entry_points)
  # Without it the check would pass on a stripped library or a renamed symbol.
  message(FATAL_ERROR "the start-up block's initialiser was not found in ${LIBRARY}")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "initialised at load, before or after the start-up block:\n  ${text}")
endif()
