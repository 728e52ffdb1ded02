# Writes the linker options that make trellisor hold every C++ symbol a module loaded at run
# time takes from it: -DNM=nm -DMODULE=the module -DOUT=the options file (one --undefined= a
# line, read with -Wl,@file). The module is linked without the program's static libraries, so
# the objects it needs must be in the executable even where the executable itself does not
# call them; symbols nothing defines are dropped by the linker.
execute_process(COMMAND ${NM} -D --undefined-only --format=just-symbols ${MODULE}
                OUTPUT_VARIABLE _syms RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" _syms "${_syms}")
set(_out "")
foreach(_s IN LISTS _syms)
  string(REGEX REPLACE "@.*$" "" _s "${_s}")
  if(_s MATCHES "^_Z")
    string(APPEND _out "--undefined=${_s}\n")
  endif()
endforeach()
file(WRITE ${OUT} "${_out}")
