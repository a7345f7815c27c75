# A deliverable's fixed texts come from one list (lines "id text", "#" starts a
# comment), from which both the Windows STRINGTABLE resource and the table
# compiled in elsewhere are generated, so the two cannot disagree.
#
# tarnwell_add_fixed_texts(<target> <list> <name> <function>) adds to <target>
# a function `std::span<const StringTableEntry> tarnwell::<function>()`,
# declared in the generated header <name>.h, and on Windows the resource.
function(tarnwell_add_fixed_texts target list name function)
  get_filename_component(list ${list} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines ENCODING UTF-8)
  set(table "")
  set(resource "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)[ \t]+([^\"\\\\]+)$")
      message(FATAL_ERROR "${list}: not \"id text\" (a text holds no quote or backslash): ${line}")
    endif()
    string(APPEND table "        {${CMAKE_MATCH_1}, TW_TEXT(\"${CMAKE_MATCH_2}\")},\n")
    string(APPEND resource "    ${CMAKE_MATCH_1} \"${CMAKE_MATCH_2}\"\n")
  endforeach()
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${list})
  set(dir ${CMAKE_BINARY_DIR}/fixed_texts)
  file(CONFIGURE OUTPUT ${dir}/${name}.h CONTENT "// Generated from ${source}.
#pragma once

#include \"tarnwell_embedded.h\"

namespace tarnwell {

std::span<const StringTableEntry> ${function}();

}  // namespace tarnwell
")
  file(CONFIGURE OUTPUT ${dir}/${name}.cpp CONTENT "// Generated from ${source}.
#include \"${name}.h\"

#include \"wide_text.h\"

namespace tarnwell {

std::span<const StringTableEntry> ${function}()
{
    static const StringTableEntry strings[] = {
${table}    };
    return strings;
}

}  // namespace tarnwell
")
  file(CONFIGURE OUTPUT ${dir}/${name}.rc CONTENT "// Generated from ${source}.
#pragma code_page(65001)
#include <windows.h>

LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED
STRINGTABLE
BEGIN
${resource}END
")
  target_sources(${target} PRIVATE ${dir}/${name}.cpp)
  if(WIN32)
    target_sources(${target} PRIVATE ${dir}/${name}.rc)
  endif()
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
