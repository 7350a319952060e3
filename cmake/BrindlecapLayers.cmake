# The libraries in layers, lowest first: "<layer> <target> [<folder>]". A
# library links only libraries of lower layers (libraries of one layer know
# nothing of each other), and the headers it includes belong to itself or to
# the libraries it links. The command-line library shares src/app with the
# window application, so only its links are checked.
set(BRINDLECAP_LAYERS
  "0 brindlecap_corevalues src/platform/corevalues"
  "1 brindlecap_mobiledevice_abi src/platform/mobiledevice"
  "2 brindlecap_base src/base"
  "3 brindlecap_formats src/formats"
  "4 brindlecap_model src/model"
  "5 brindlecap_devices src/devices"
  "5 brindlecap_appstore src/appstore"
  "5 brindlecap_telemetry src/telemetry"
  "6 brindlecap_state src/state"
  "6 brindlecap_services src/platform/services"
  "6 brindlecap_cli"
  "7 brindlecap_views src/views"
  "8 brindlecap_app src/app"
)

# brindlecap_check_layers(OUTPUT <file> LAYERS <entries…>)
# Stops the configuration when a library links one of its own layer or a
# higher one. Writes <file>, one line per folder: "<folder>|<folders it may
# include from>", for cmake/CheckLayerIncludes.cmake.
function(brindlecap_check_layers)
  cmake_parse_arguments(ARG "" "OUTPUT" "LAYERS" ${ARGN})
  set(targets "")
  foreach(entry IN LISTS ARG_LAYERS)
    separate_arguments(parts UNIX_COMMAND "${entry}")
    list(GET parts 0 layer)
    list(GET parts 1 target)
    set(folder "")
    list(LENGTH parts count)
    if(count GREATER 2)
      list(GET parts 2 folder)
    endif()
    set(layer_of_${target} ${layer})
    set(folder_of_${target} "${folder}")
    list(APPEND targets ${target})
  endforeach()

  set(problems "")
  set(lines "")
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      continue()
    endif()
    # Every library of the table that the target links, directly or through
    # any other target.
    set(reached "")
    set(visited ${target})
    set(pending ${target})
    while(pending)
      list(POP_FRONT pending current)
      set(links "")
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(value ${current} ${property})
        if(value)
          list(APPEND links ${value})
        endif()
      endforeach()
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(TARGET "${link}" AND NOT link IN_LIST visited)
          list(APPEND visited ${link})
          list(APPEND pending ${link})
          if(DEFINED layer_of_${link} AND NOT link STREQUAL target)
            list(APPEND reached ${link})
          endif()
        endif()
      endforeach()
    endwhile()

    set(allowed "${folder_of_${target}}")
    foreach(link IN LISTS reached)
      if(NOT layer_of_${link} LESS layer_of_${target})
        list(APPEND problems "${target} (layer ${layer_of_${target}}) links ${link} (layer ${layer_of_${link}})")
      endif()
      if(folder_of_${link})
        list(APPEND allowed "${folder_of_${link}}")
      endif()
    endforeach()
    if(folder_of_${target})
      string(APPEND lines "${folder_of_${target}}|${allowed}\n")
    endif()
  endforeach()

  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "A library links one of its own layer or a higher one:\n  ${text}")
  endif()
  file(WRITE "${ARG_OUTPUT}" "${lines}")
endfunction()
