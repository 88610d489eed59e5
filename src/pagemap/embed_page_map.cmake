# Makes the page map's style sheet and script into C++ strings, run at build
# time as
#
#   cmake -DNAMES=page_map_names.h -DSTYLE=page_map.css -DSCRIPT=page_map.js
#         -DHEADER=<out>/page_map_embedded.h -DSCRIPT_OUT=<out>/page_map.js
#         -P embed_page_map.cmake
#
# In both files each @NAME@ becomes the value of the constant NAME of
# page_map_names.h. HEADER gets the two texts as string_views, PAGE_MAP_STYLE
# and PAGE_MAP_SCRIPT, in ordinary string literals, line by line, with \ and "
# escaped: they hold exactly the files' bytes, whatever the texts contain.
# SCRIPT_OUT gets the script as the page carries it, for a syntax check.
#
# The texts must be printable ASCII with LF line breaks: the tool writes the
# page's line breaks as the system's, and a CR here would be doubled on
# Windows.

foreach(input NAMES STYLE SCRIPT HEADER SCRIPT_OUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "embed_page_map.cmake: -D${input}=... is missing")
  endif()
endforeach()

# The names: NAME and value of every one-line definition.
file(READ "${NAMES}" names_text)
set(definition "inline constexpr std::string_view ([A-Z_]+) = \"([A-Za-z0-9_-]*)\"")
string(REGEX MATCHALL "${definition}" definitions "${names_text}")
if(NOT definitions)
  message(FATAL_ERROR "${NAMES}: no definition of a name found")
endif()

# `text` with the names put in and checked, as the lines of a C++ string
# literal in `literal`; with the names put in in `substituted`.
function(embed path literal substituted)
  file(READ "${path}" text)
  foreach(match IN LISTS definitions)
    string(REGEX REPLACE "${definition}" "\\1" name "${match}")
    string(REGEX REPLACE "${definition}" "\\2" value "${match}")
    string(REPLACE "@${name}@" "${value}" text "${text}")
  endforeach()
  string(REGEX MATCH "@[A-Za-z0-9_]+@" unknown "${text}")
  if(unknown)
    message(FATAL_ERROR "${path}: ${unknown} names nothing that ${NAMES} defines on one line")
  endif()
  # file(READ) turns CR LF into LF, so the bytes are looked at instead.
  file(READ "${path}" bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(FIND "${bytes}" "0d " carriage_return)
  if(NOT carriage_return EQUAL -1)
    message(FATAL_ERROR "${path} holds a CR: its lines must end in LF alone (see .gitattributes)")
  endif()
  string(REGEX MATCH "[^\n -~]" other "${text}")
  if(NOT other STREQUAL "")
    message(FATAL_ERROR "${path} holds a character that is not printable ASCII")
  endif()
  string(REGEX MATCH "\n$" ends_line "${text}")
  if(NOT ends_line)
    message(FATAL_ERROR "${path} does not end with a line break")
  endif()
  set(${substituted} "${text}" PARENT_SCOPE)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
  set(${literal} "    \"${text}\\n\"" PARENT_SCOPE)
endfunction()

embed("${STYLE}" style_literal style_text)
embed("${SCRIPT}" script_literal script_text)

file(WRITE "${SCRIPT_OUT}" "${script_text}")
file(WRITE "${HEADER}" "// Made by embed_page_map.cmake from page_map.css and page_map.js, with the
// names of page_map_names.h put in. Edit those, not this.
#pragma once

#include <string_view>

namespace tilesift::embedded {

inline constexpr std::string_view PAGE_MAP_STYLE =
${style_literal};

inline constexpr std::string_view PAGE_MAP_SCRIPT =
${script_literal};

}  // namespace tilesift::embedded
")
