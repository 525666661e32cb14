# Libraries that must build without windows, so that widget-free tests and tools can link them
# and the linker, not a review, keeps them apart:
#   velorin_links_no_widgets(<target>…)  no Qt Widgets, itself or through anything it links;
#   velorin_links_no_gui(<target>…)      no Qt Widgets nor Qt Gui (Qt Core and our own layers).
# Each check runs once every folder has added its links, and a failure names the path of links.

# Fails the configure when `target` reaches one of the `FORBIDDEN` targets by any path of its
# links (INTERFACE_LINK_LIBRARIES and LINK_LIBRARIES, through generator expressions such as
# $<LINK_ONLY:…> and aliases), naming the path.
function(velorin_forbid_links target)
  cmake_parse_arguments(F "" "" "FORBIDDEN" ${ARGN})
  set(seen ${target})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    string(MAKE_C_IDENTIFIER "${item}" key)
    if(item IN_LIST F_FORBIDDEN)
      set(path ${item})
      while(DEFINED via_${key})
        set(item ${via_${key}})
        string(MAKE_C_IDENTIFIER "${item}" key)
        string(PREPEND path "${item} -> ")
      endwhile()
      list(JOIN F_FORBIDDEN ", " forbidden)
      message(FATAL_ERROR "${target} must not link ${forbidden}, but links ${path}")
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(links ${item} ALIASED_TARGET)
    if(NOT links)
      set(links)
      foreach(property INTERFACE_LINK_LIBRARIES LINK_LIBRARIES)
        get_target_property(more ${item} ${property})
        if(more)
          list(APPEND links ${more})
        endif()
      endforeach()
    endif()
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${links}")
    foreach(name IN LISTS names)
      if(NOT name IN_LIST seen)
        list(APPEND seen ${name})
        list(APPEND queue ${name})
        string(MAKE_C_IDENTIFIER "${name}" key)
        set(via_${key} ${item})
      endif()
    endforeach()
  endwhile()
endfunction()

function(velorin_links_no_widgets)
  set_property(GLOBAL APPEND PROPERTY VELORIN_NO_WIDGETS ${ARGN})
endfunction()

function(velorin_links_no_gui)
  set_property(GLOBAL APPEND PROPERTY VELORIN_NO_GUI ${ARGN})
endfunction()

function(velorin_check_links)
  get_property(no_widgets GLOBAL PROPERTY VELORIN_NO_WIDGETS)
  foreach(target IN LISTS no_widgets)
    velorin_forbid_links(${target} FORBIDDEN Qt6::Widgets Qt::Widgets)
  endforeach()
  get_property(no_gui GLOBAL PROPERTY VELORIN_NO_GUI)
  foreach(target IN LISTS no_gui)
    velorin_forbid_links(${target} FORBIDDEN Qt6::Widgets Qt6::Gui Qt::Widgets Qt::Gui)
  endforeach()
endfunction()

# Included from the top folder: the check runs at its end, once every folder has added its links.
cmake_language(DEFER CALL velorin_check_links)
