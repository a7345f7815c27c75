# The library's export list, written once (engine/library/exports.txt), and
# what is generated from it into TARNWELL_EXPORTS_DIR:
#   exports.map       the version script of the shared library (Linux)
#   Tarnwell.def      the names with their ordinals (Windows)
#   export_list.txt   "ordinal name [target]" lines for the export-table check
#   export_names.h    TARNWELL_EXPORT_NAMES, the names as C string literals
#   exports_declared.c  takes every name's address: it builds only when the
#                     public header declares each name and links only when the
#                     library defines it
# The list itself is checked here: ordinals 1 to N in byte order of the names,
# and aliases of names on the list.
function(tarnwell_generate_exports list)
  get_filename_component(list ${list} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines)
  set(names "")
  set(map "")
  set(def "")
  set(table "")
  set(literals "")
  set(addresses "")
  set(previous "")
  set(expected 1)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) ([0-9]+)( = ([A-Za-z_][A-Za-z0-9_]*))?$")
      message(FATAL_ERROR "${list}: not \"name ordinal\" or \"name ordinal = other\": ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(ordinal ${CMAKE_MATCH_2})
    set(target ${CMAKE_MATCH_4})
    if(NOT ordinal EQUAL expected)
      message(FATAL_ERROR "${list}: ${name} has ordinal ${ordinal}, not ${expected}")
    endif()
    if(previous AND NOT previous STRLESS name)
      message(FATAL_ERROR "${list}: ${name} is not in byte order after ${previous}")
    endif()
    if(target AND NOT target IN_LIST names)
      message(FATAL_ERROR "${list}: ${name} is another name of ${target}, which is not listed before it")
    endif()
    list(APPEND names ${name})
    string(APPEND map " ${name};")
    if(target)
      string(APPEND def "    ${name} = ${target} @${ordinal}\n")
    else()
      string(APPEND def "    ${name} @${ordinal}\n")
    endif()
    string(APPEND table "${ordinal} ${name} ${target}\n")
    string(APPEND literals " \\\n    \"${name}\",")
    string(APPEND addresses "    (tarnwell_export)${name},\n")
    set(previous ${name})
    math(EXPR expected "${expected} + 1")
  endforeach()
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${list})
  set(dir ${TARNWELL_EXPORTS_DIR})
  file(CONFIGURE OUTPUT ${dir}/exports.map CONTENT "/* Generated from ${source}. */
{
  global:${map}
  local: *;
};
")
  file(CONFIGURE OUTPUT ${dir}/Tarnwell.def CONTENT "; Generated from ${source}.
LIBRARY Tarnwell.dll
EXPORTS
${def}")
  file(CONFIGURE OUTPUT ${dir}/export_list.txt CONTENT "${table}")
  file(CONFIGURE OUTPUT ${dir}/export_names.h CONTENT "/* Generated from ${source}. */
#pragma once

#define TARNWELL_EXPORT_NAMES${literals}
")
  file(CONFIGURE OUTPUT ${dir}/exports_declared.c CONTENT "/* Generated from ${source}. */
#include \"tarnwell.h\"

typedef void (*tarnwell_export)(void);

const tarnwell_export tarnwell_exports[] = {
${addresses}};
")
endfunction()
