# Include boundaries: a library makes visible only the headers of its own folder.
#
#   vr_export_headers(target [FOLDER dir] [HEADERS name ...] [EXCEPT name ...])
#       Makes the headers of a source folder (default: the calling CMakeLists.txt's folder)
#       visible to the target and to everything that links it, under their usual names
#       ("platform/ini.hpp"). HEADERS names the folder's headers that belong to the target
#       when the folder holds several libraries; EXCEPT leaves some out. Subfolders
#       (win/, ui/) are not included: they belong to libraries of their own.
#
# Each target gets an include folder of its own in the build tree holding links to its
# headers, so that a header of a library that a target does not link cannot be included
# by it: the compiler does not find it. The links point at the sources: the compiler's
# messages name the link, editing it edits the source. Where the host cannot make
# symbolic links without rights (Windows itself), the source root is used instead, and
# the boundaries are checked by the builds made elsewhere.

function(vr_export_headers target)
  cmake_parse_arguments(H "" "FOLDER" "HEADERS;EXCEPT" ${ARGN})
  if(NOT H_FOLDER)
    file(RELATIVE_PATH H_FOLDER ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  elseif(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  if(CMAKE_HOST_WIN32)
    target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR})
    return()
  endif()

  set(src ${CMAKE_SOURCE_DIR}/${H_FOLDER})
  if(H_HEADERS)
    set(headers ${H_HEADERS})
  else()
    file(GLOB paths CONFIGURE_DEPENDS ${src}/*.hpp ${src}/*.h)
    set(headers)
    foreach(p ${paths})
      get_filename_component(n ${p} NAME)
      list(APPEND headers ${n})
    endforeach()
  endif()
  if(H_EXCEPT)
    list(REMOVE_ITEM headers ${H_EXCEPT})
  endif()

  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(dir ${root}/${H_FOLDER})
  # The folder is made again at each configure: a header removed or handed to another
  # library leaves no link behind.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${dir})
  foreach(n ${headers})
    if(NOT EXISTS ${src}/${n})
      message(FATAL_ERROR "vr_export_headers(${target}): no header ${H_FOLDER}/${n}")
    endif()
    file(CREATE_LINK ${src}/${n} ${dir}/${n} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
