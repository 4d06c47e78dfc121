# dpc_link_registrars(<interface target> <static library>...): a program that links the
# interface target gets every object of the libraries. Their code registers itself at static
# initialisation (a binding, wire types) and nothing refers to it, so a plain archive link
# would drop it. The one way the project keeps such code linked.
function(dpc_link_registrars target)
  foreach(library ${ARGN})
    target_link_libraries(${target} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endfunction()
