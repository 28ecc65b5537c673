# Reads tree/exports.list (ordinal, name, argument count per line) into
# parallel lists, and writes the export tables of each build from it.

function(wvtreen_read_exports list_file out_names out_ordinals out_args)
  file(STRINGS ${list_file} lines REGEX "^[0-9]")
  set(names)
  set(ordinals)
  set(args)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9]+) +([A-Za-z0-9_]+) +([0-9]+)" _ ${line})
    list(APPEND ordinals ${CMAKE_MATCH_1})
    list(APPEND names ${CMAKE_MATCH_2})
    list(APPEND args ${CMAKE_MATCH_3})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_ordinals} ${ordinals} PARENT_SCOPE)
  set(${out_args} ${args} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
endfunction()

# The native-only exports of the list ("native NAME" lines), which no DLL has.
function(wvtreen_read_native_exports list_file out_names)
  file(STRINGS ${list_file} lines REGEX "^native ")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^native +([A-Za-z0-9_]+)" _ ${line})
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
endfunction()

# GNU ld version script: the exports and the native-only ones are global,
# everything else local.
function(wvtreen_version_script list_file out_file)
  wvtreen_read_exports(${list_file} names ordinals args)
  wvtreen_read_native_exports(${list_file} native)
  set(body "{\n  global:\n")
  foreach(name IN LISTS names native)
    string(APPEND body "    ${name};\n")
  endforeach()
  string(APPEND body "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${out_file} CONTENT "${body}" @ONLY)
endfunction()

# Module-definition files of the DLL, from the list. def_file serves the link:
# each export by its undecorated name and ordinal, bound to the __stdcall
# symbol name@N (N = 4 bytes per argument), so that a wrong argument count in
# the list fails the link. implib_def names the decorated symbols, for dlltool
# --kill-at: the import library then resolves a client's name@N references to
# the undecorated names of the DLL, which the linker's own import library
# (made from the aliases) does not.
function(wvtreen_def_file list_file dll_name def_file implib_def)
  wvtreen_read_exports(${list_file} names ordinals args)
  set(body "LIBRARY ${dll_name}\nEXPORTS\n")
  set(implib "LIBRARY ${dll_name}\nEXPORTS\n")
  foreach(name ordinal nargs IN ZIP_LISTS names ordinals args)
    math(EXPR bytes "4 * ${nargs}")
    string(APPEND body "  ${name} = ${name}@${bytes} @${ordinal}\n")
    string(APPEND implib "  ${name}@${bytes} @${ordinal}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${def_file} CONTENT "${body}" @ONLY)
  file(CONFIGURE OUTPUT ${implib_def} CONTENT "${implib}" @ONLY)
endfunction()
