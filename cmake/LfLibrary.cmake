# Folders are layers, layers are libraries.
#
# lf_library(<name> SOURCES ... [HEADERS ...] [PUBLIC ...] [PRIVATE ...])
# adds the static library <name> in the current folder. Its headers (the .h
# beside each .cpp, plus HEADERS for those without one) are reachable as
# "#include "<folder>/<Header>.h"" only through an include root of its own,
# build/include/<name>/<folder>/, which holds a link to each of them. A target
# sees the headers of the libraries it links and nothing else, so a header
# included without linking its library fails the build.
#
# Layers, bottom to top; folders named together share a layer. A library may
# link libraries of its own folder and of lower layers only (checked by
# lf_check_layers at the end of the configure step).
set(LF_LAYERS core platform "look indexer" "feeds pictures" organizer search shell app)

function(lf_layer_of folder result)
  set(rank 0)
  foreach(layer IN LISTS LF_LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    if(folder IN_LIST folders)
      set(${result} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  message(FATAL_ERROR "The folder ${folder} is on no layer: add it to LF_LAYERS in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()

function(lf_library name)
  cmake_parse_arguments(L "" "" "SOURCES;HEADERS;PUBLIC;PRIVATE" ${ARGN})
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  lf_layer_of(${folder} rank)

  set(headers ${L_HEADERS})
  foreach(source IN LISTS L_SOURCES)
    if(source MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
      if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
        list(APPEND headers "${header}")
      endif()
    endif()
  endforeach()
  add_library(${name} STATIC ${L_SOURCES} ${headers})

  set(root "${CMAKE_BINARY_DIR}/include/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${folder}")
  foreach(header IN LISTS headers)
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${root}/${folder}/${header}" SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})

  set_target_properties(${name} PROPERTIES LF_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY LF_LIBRARIES ${name})
  list(TRANSFORM headers PREPEND "${folder}/")
  set_property(GLOBAL APPEND PROPERTY LF_OWNED_HEADERS ${headers})
  set_property(GLOBAL APPEND PROPERTY LF_FOLDERS ${folder})
endfunction()

# Every library links only downwards or within its folder, and every header of
# a library folder belongs to one library.
function(lf_check_layers)
  get_property(libraries GLOBAL PROPERTY LF_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} LF_FOLDER)
    lf_layer_of(${folder} rank)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT link IN_LIST libraries)
        continue()
      endif()
      get_target_property(linkFolder ${link} LF_FOLDER)
      lf_layer_of(${linkFolder} linkRank)
      if(NOT linkFolder STREQUAL folder AND NOT linkRank LESS rank)
        message(FATAL_ERROR "${library} (${folder}/) links ${link} (${linkFolder}/), which is not "
                            "on a lower layer (LF_LAYERS: ${LF_LAYERS})")
      endif()
    endforeach()
  endforeach()

  get_property(owned GLOBAL PROPERTY LF_OWNED_HEADERS)
  get_property(folders GLOBAL PROPERTY LF_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    file(GLOB present RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    foreach(header IN LISTS present)
      list(FIND owned ${header} first)
      if(first EQUAL -1)
        message(FATAL_ERROR "${header} belongs to no library: list it with the library's "
                            "sources, or under HEADERS when it has no .cpp")
      endif()
      list(REMOVE_AT owned ${first})
      if(header IN_LIST owned)
        message(FATAL_ERROR "${header} belongs to two libraries")
      endif()
    endforeach()
  endforeach()
endfunction()

# Fails when target links any of the forbidden targets, directly or through
# what it links: lf_check_links_only(<target> FORBID <targets>...).
function(lf_check_links_only target)
  cmake_parse_arguments(C "" "" "FORBID" ${ARGN})
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST C_FORBID)
      message(FATAL_ERROR "${target} links ${current}, which it must not")
    endif()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link AND NOT link MATCHES "NOTFOUND$" AND NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()
