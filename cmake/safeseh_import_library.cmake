# Marks every object of a 32-bit import library made by dlltool as safe for /SAFESEH, as
# MSVC's own import libraries are: an import thunk has no exception handler, but dlltool does
# not say so (the absolute symbol @feat.00 with bit 0 set), and MSVC's linker with /SAFESEH,
# the default of its 32-bit projects, refuses an object that does not.
#   cmake -DLIBRARY=... -DAR=... -DOBJCOPY=... -P safeseh_import_library.cmake
cmake_minimum_required(VERSION 3.20)
get_filename_component(LIBRARY ${LIBRARY} ABSOLUTE)
set(work ${LIBRARY}.safeseh)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${AR} t ${LIBRARY} OUTPUT_VARIABLE members RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list ${LIBRARY}")
endif()
string(REPLACE "\n" ";" members "${members}")
list(FILTER members EXCLUDE REGEX "^$")
execute_process(COMMAND ${AR} x ${LIBRARY} WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${LIBRARY}")
endif()
foreach(member ${members})
  execute_process(COMMAND ${OBJCOPY} --add-symbol "@feat.00=1" ${member} WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot mark ${member} of ${LIBRARY}")
  endif()
endforeach()
file(REMOVE ${LIBRARY})
# D: no time stamps, owners or modes, so the library is the same from one build to the next.
execute_process(COMMAND ${AR} rcsD ${LIBRARY} ${members} WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot pack ${LIBRARY}")
endif()
file(REMOVE_RECURSE ${work})
