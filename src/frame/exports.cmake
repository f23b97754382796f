# Writes the library's export map from the list of functions:
#   cmake -DLIST=functions.def -DOUT=exports.map -P exports.cmake
# The library exports exactly the functions of its list; everything else stays hidden. The
# package's list is src/frame/functions.def, the dialog companion's src/dialogs/dialogs.def.
file(STRINGS ${LIST} lines REGEX "^TV_FN\\(")
get_filename_component(listName ${LIST} NAME)
set(map "# Written by the build from ${listName}: edit that list, not this file.\n{\n  global:\n")
foreach(line ${lines})
  string(REGEX REPLACE "^TV_FN\\(([A-Za-z][A-Za-z0-9_]*),.*$" "\\1" name "${line}")
  if(name STREQUAL line)
    message(FATAL_ERROR "functions.def: cannot read the name in: ${line}")
  endif()
  string(APPEND map "    ${name};\n")
endforeach()
string(APPEND map "  local:\n    *;\n};\n")
# Written only when it changes, so an unchanged list relinks nothing.
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL map)
  file(WRITE ${OUT} "${map}")
endif()
