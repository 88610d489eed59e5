# Makes the page map's style sheets and script into C++ strings, run at
# build time as
#
#   cmake -DNAMES=page_map_names.h -DSTYLE=page_map.css
#         -DPICTURE_STYLE=page_map_pictures.css -DSCRIPT=page_map.js
#         -DHEADER=<out>/page_map_embedded.h -DSCRIPT_OUT=<out>/page_map.js
#         -DPICTURE_SCRIPT_OUT=<out>/page_map_pictures.js
#         -P embed_page_map.cmake
#
# The script is made twice from page_map.js: once as the plain page carries
# it, and once as a page with pictures does. Lines between a line
# "//@PICTURES{" and a line "//@}" are in the second only; lines between
# "//@PLAIN{" and "//@}" in the first only; the marker lines themselves, at
# the start of their line, are in neither. Regions do not nest.
#
# In every text each @NAME@ becomes the value of the constant NAME of
# page_map_names.h. HEADER gets the texts as string_views (PAGE_MAP_STYLE,
# PICTURE_STYLE, PAGE_MAP_SCRIPT, PICTURE_SCRIPT) in ordinary string
# literals, line by line, with \ and " escaped: they hold exactly the texts'
# bytes, whatever they contain. SCRIPT_OUT and PICTURE_SCRIPT_OUT get the two
# scripts as the pages carry them, for a syntax check.
#
# The texts must be printable ASCII with LF line breaks: the tool writes the
# page's line breaks as the system's, and a CR here would be doubled on
# Windows.

cmake_minimum_required(VERSION 3.25)

foreach(input NAMES STYLE PICTURE_STYLE SCRIPT HEADER SCRIPT_OUT PICTURE_SCRIPT_OUT)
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

# The text of the file at `path` in `out`, once checked: LF line breaks,
# printable ASCII, a line break at the end.
function(read_checked path out)
  # file(READ) turns CR LF into LF, so the bytes are looked at instead.
  file(READ "${path}" bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(FIND "${bytes}" "0d " carriage_return)
  if(NOT carriage_return EQUAL -1)
    message(FATAL_ERROR "${path} holds a CR: its lines must end in LF alone (see .gitattributes)")
  endif()
  file(READ "${path}" text)
  string(REGEX MATCH "[^\n -~]" other "${text}")
  if(NOT other STREQUAL "")
    message(FATAL_ERROR "${path} holds a character that is not printable ASCII")
  endif()
  string(REGEX MATCH "\n$" ends_line "${text}")
  if(NOT ends_line)
    message(FATAL_ERROR "${path} does not end with a line break")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `text` (read from `path`) with the regions opened by the line `kept` kept
# and those opened by the line `dropped` left out, in `out`.
function(select_regions text path kept dropped out)
  set(result "")
  set(end_marker "//@}\n")
  string(LENGTH "${end_marker}" end_length)
  while(TRUE)
    string(FIND "\n${text}" "\n//@" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${start} before)
    string(APPEND result "${before}")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "\n" line_end)
    string(SUBSTRING "${text}" 0 ${line_end} marker)
    if(marker STREQUAL kept)
      set(keep TRUE)
    elseif(marker STREQUAL dropped)
      set(keep FALSE)
    else()
      message(FATAL_ERROR "${path}: \"${marker}\" opens no region (or regions are nested)")
    endif()
    math(EXPR body_start "${line_end} + 1")
    string(SUBSTRING "${text}" ${body_start} -1 text)
    string(FIND "\n${text}" "\n${end_marker}" body_length)
    if(body_length EQUAL -1)
      message(FATAL_ERROR "${path}: \"${marker}\" is not closed by a line \"//@}\"")
    endif()
    string(SUBSTRING "${text}" 0 ${body_length} body)
    string(FIND "${body}" "\n//@" nested)
    if(NOT nested EQUAL -1 OR body MATCHES "^//@")
      message(FATAL_ERROR "${path}: a region inside \"${marker}\": regions do not nest")
    endif()
    if(keep)
      string(APPEND result "${body}")
    endif()
    math(EXPR after "${body_length} + ${end_length}")
    string(SUBSTRING "${text}" ${after} -1 text)
  endwhile()
  string(APPEND result "${text}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# `text` (read from `path`) with the names put in and checked, in `out`.
function(put_names text path out)
  foreach(match IN LISTS definitions)
    string(REGEX REPLACE "${definition}" "\\1" name "${match}")
    string(REGEX REPLACE "${definition}" "\\2" value "${match}")
    string(REPLACE "@${name}@" "${value}" text "${text}")
  endforeach()
  string(REGEX MATCH "@[A-Za-z0-9_]+@" unknown "${text}")
  if(unknown)
    message(FATAL_ERROR "${path}: ${unknown} names nothing that ${NAMES} defines on one line")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `text` as the lines of a C++ string literal, in `out`.
function(as_literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
  set(${out} "    \"${text}\\n\"" PARENT_SCOPE)
endfunction()

read_checked("${STYLE}" style)
put_names("${style}" "${STYLE}" style)
as_literal("${style}" style_literal)
read_checked("${PICTURE_STYLE}" picture_style)
put_names("${picture_style}" "${PICTURE_STYLE}" picture_style)
as_literal("${picture_style}" picture_style_literal)

read_checked("${SCRIPT}" script)
select_regions("${script}" "${SCRIPT}" "//@PLAIN{" "//@PICTURES{" plain_script)
put_names("${plain_script}" "${SCRIPT}" plain_script)
as_literal("${plain_script}" plain_script_literal)
select_regions("${script}" "${SCRIPT}" "//@PICTURES{" "//@PLAIN{" picture_script)
put_names("${picture_script}" "${SCRIPT}" picture_script)
as_literal("${picture_script}" picture_script_literal)

file(WRITE "${SCRIPT_OUT}" "${plain_script}")
file(WRITE "${PICTURE_SCRIPT_OUT}" "${picture_script}")
file(WRITE "${HEADER}" "// Made by embed_page_map.cmake from page_map.css, page_map_pictures.css and
// page_map.js, with the names of page_map_names.h put in. Edit those, not this.
#pragma once

#include <string_view>

namespace tilesift::embedded {

inline constexpr std::string_view PAGE_MAP_STYLE =
${style_literal};

inline constexpr std::string_view PICTURE_STYLE =
${picture_style_literal};

inline constexpr std::string_view PAGE_MAP_SCRIPT =
${plain_script_literal};

inline constexpr std::string_view PICTURE_SCRIPT =
${picture_script_literal};

}  // namespace tilesift::embedded
")
