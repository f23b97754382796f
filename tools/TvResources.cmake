# Resource tables from CMake, through tools/tvres.
#
#   tv_add_resource_module(name [OUTPUT_DIRECTORY dir]
#     [SUBPROCS [NAME=]file.rexx ...] [ICONS id=file ...] [BITMAPS id=file ...]
#     [DIALOGS file.dlg ...] [RESOURCES type:id=file ...])
# builds the resource module name.so (no "lib" in front: DosLoadModule looks for NAME.so)
# into dir, by default the build folder's top.
#
#   tv_target_resources(target [SUBPROCS ...] [ICONS ...] [BITMAPS ...] [DIALOGS ...]
#     [RESOURCES ...])
# links the table into an executable and exports its symbol, so DosGetResource with module 0
# finds it.
#
# Relative file names are taken from the calling folder. A file that changes rebuilds the table.

# Inside this project the tool is the target tvres and the headers are in the source tree;
# an installed copy (find_package(Tolvanes)) names both before including this file. A
# checkout used from another project finds its headers beside this file and the tool on
# the PATH, or where TVRES_EXECUTABLE says (say, the checkout's build/tools/tvres).
if(NOT TV_OS2_INCLUDE_DIR)
  set(TV_OS2_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../os2/include CACHE INTERNAL "")
endif()
if(TARGET tvres)
  set(_TV_TVRES tvres CACHE INTERNAL "")
else()
  if(NOT TVRES_EXECUTABLE)
    find_program(TVRES_EXECUTABLE tvres)
  endif()
  if(NOT TVRES_EXECUTABLE)
    message(FATAL_ERROR "tvres not found: install the package, or set TVRES_EXECUTABLE to the "
                        "tool (a checkout builds it as build/tools/tvres)")
  endif()
  set(_TV_TVRES ${TVRES_EXECUTABLE} CACHE INTERNAL "")
endif()

function(_tv_resource_source out_var stem)
  cmake_parse_arguments(RS "" "" "SUBPROCS;ICONS;BITMAPS;DIALOGS;RESOURCES" ${ARGN})
  set(args)
  set(deps)
  # Items of the form KEY=file (or NAME=file for sub-procedures): the file part made absolute.
  foreach(kind SUBPROCS ICONS BITMAPS RESOURCES)
    foreach(item ${RS_${kind}})
      string(FIND "${item}" "=" eq)
      if(eq EQUAL -1)
        set(key "")
        set(file "${item}")
      else()
        string(SUBSTRING "${item}" 0 ${eq} key)
        math(EXPR from "${eq} + 1")
        string(SUBSTRING "${item}" ${from} -1 file)
        set(key "${key}=")
      endif()
      get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND deps "${file}")
      if(kind STREQUAL "ICONS")
        list(APPEND args -i "${key}${file}")
      elseif(kind STREQUAL "BITMAPS")
        list(APPEND args -b "${key}${file}")
      elseif(kind STREQUAL "RESOURCES")
        list(APPEND args -r "${key}${file}")
      else()
        list(APPEND args "${key}${file}")
      endif()
    endforeach()
  endforeach()
  foreach(item ${RS_DIALOGS})
    get_filename_component(file "${item}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND deps "${file}")
    list(APPEND args -d "${file}")
  endforeach()
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${stem}_resources.cpp)
  add_custom_command(OUTPUT ${src}
    COMMAND ${_TV_TVRES} -o ${src} ${args}
    DEPENDS ${_TV_TVRES} ${deps}
    COMMENT "Resource table ${stem}"
    VERBATIM)
  set(${out_var} ${src} PARENT_SCOPE)
endfunction()

function(tv_add_resource_module name)
  cmake_parse_arguments(RM "" "OUTPUT_DIRECTORY" "" ${ARGN})
  if(NOT RM_OUTPUT_DIRECTORY)
    set(RM_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  _tv_resource_source(src ${name} ${RM_UNPARSED_ARGUMENTS})
  add_library(${name} MODULE ${src})
  target_include_directories(${name} PRIVATE ${TV_OS2_INCLUDE_DIR})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${RM_OUTPUT_DIRECTORY})
endfunction()

function(tv_target_resources target)
  _tv_resource_source(src ${target} ${ARGN})
  target_sources(${target} PRIVATE ${src})
  target_include_directories(${target} PRIVATE ${TV_OS2_INCLUDE_DIR})
  target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=TvResourceTable)
endfunction()
