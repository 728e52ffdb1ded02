# Writes the linker script that makes trellisor hold every C++ symbol a module loaded at run
# time takes from it: -DNM=nm -DMODULE=the module -DOUT=the script. The module is linked
# without the program's static libraries, so the objects it needs must be in the executable
# even where the executable itself does not call them. The script goes to the link as an input
# file, one EXTERN (as -u) a line; a response file would be read by the clang driver as its own
# options. Symbols that nothing defines are dropped by the linker.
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
    string(APPEND _out "EXTERN(${_s})\n")
  endif()
endforeach()
file(WRITE ${OUT} "${_out}")
