# Checks the Windows zip: exactly the files it should hold, the licence
# itself; the MSVC import library's members against the export list (llvm-nm:
# name@N and __imp_name@N for each listed export, nothing else; llvm-readobj:
# each imports the undecorated name); then builds clients from the zip alone
# and runs them under Wine: the README's C example with MinGW-w64 and the
# zip's MinGW import library, and a client in Microsoft's form (clang for the
# MSVC ABI, lld-link, wvtreen.lib).
# -DZIP -DWORK -DSOURCE_DIR -DMINGW_CC -DLLVM_NM -DLLVM_READOBJ -DCLANG -DLLD_LINK -DWINE
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)
include(${SOURCE_DIR}/cmake/exports.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# ---- What the zip holds ----
get_filename_component(top ${ZIP} NAME_WLE)
run("list ${ZIP}" ${CMAKE_COMMAND} -E tar tf ${ZIP})
string(REGEX MATCHALL "[^\n]+" listed "${run_output}")
list(FILTER listed EXCLUDE REGEX "/$")
list(SORT listed)
set(expected)
foreach(file LICENSE README.txt bin/wvtreen.dll lib/libwvtreen.dll.a lib/wvtreen.lib include/wvtreen.h
    include/wvtreen.hpp include/wvtreen_deep.h include/wvtreen_status.h include/wvtreen_stream.h)
  list(APPEND expected ${top}/${file})
endforeach()
list(SORT expected)
if(NOT listed STREQUAL expected)
  list(JOIN listed "\n  " got)
  message(FATAL_ERROR "${ZIP} holds\n  ${got}")
endif()
message(STATUS "${top}.zip: the DLL, both import libraries, the headers, LICENSE, README.txt")
run("unzip" ${CMAKE_COMMAND} -E chdir ${WORK} ${CMAKE_COMMAND} -E tar xf ${ZIP})
set(zip_root ${WORK}/${top})
expect_same_file(${zip_root}/LICENSE ${SOURCE_DIR}/LICENSE)

# ---- The MSVC import library ----
wvtreen_read_exports(${SOURCE_DIR}/tree/exports.list names ordinals args)
set(wanted)
foreach(name nargs IN ZIP_LISTS names args)
  math(EXPR bytes "4 * ${nargs}")
  list(APPEND wanted _${name}@${bytes} __imp__${name}@${bytes})
endforeach()
list(SORT wanted)
run("llvm-nm" ${LLVM_NM} --defined-only ${zip_root}/lib/wvtreen.lib)
string(REGEX MATCHALL "[^\n]+" lines "${run_output}")
set(members)
foreach(line IN LISTS lines)
  # The import descriptors are the library's bookkeeping, not exports.
  if(line MATCHES " [A-Za-z] (.+)$")
    set(symbol ${CMAKE_MATCH_1})
    if(NOT symbol MATCHES "IMPORT_DESCRIPTOR|NULL_THUNK_DATA|^\\.")
      list(APPEND members ${symbol})
    endif()
  endif()
endforeach()
list(SORT members)
if(NOT members STREQUAL wanted)
  set(missing ${wanted})
  set(extra ${members})
  if(members)
    list(REMOVE_ITEM missing ${members})
  endif()
  list(REMOVE_ITEM extra ${wanted})
  message(FATAL_ERROR "wvtreen.lib: missing ${missing}; not listed ${extra}")
endif()
# Each member must import the DLL's undecorated name (name@N less the
# underscore and @N), under which the DLL exports it.
run("llvm-readobj" ${LLVM_READOBJ} ${zip_root}/lib/wvtreen.lib)
string(REGEX MATCHALL "Name type: [a-z]+" name_types "${run_output}")
list(REMOVE_DUPLICATES name_types)
list(LENGTH names count)
if(NOT name_types STREQUAL "Name type: undecorate")
  message(FATAL_ERROR "wvtreen.lib imports with ${name_types}, not the undecorated names")
endif()
message(STATUS "wvtreen.lib: the ${count} listed exports, each by its undecorated name")

# ---- Clients built from the zip alone, run under Wine ----
file(COPY ${zip_root}/bin/wvtreen.dll DESTINATION ${WORK})
set(wine ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY WINEDEBUG=-all
  WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX=${WORK}/wineprefix ${WINE})
run("compile the README's C example (MinGW-w64)" ${MINGW_CC} -std=c11 -Wall -Wextra -Werror
  -I${zip_root}/include ${SOURCE_DIR}/tests/consumer/pc_main.c -L${zip_root}/lib -lwvtreen -o ${WORK}/readme_c.exe)
run_readme_example("README's C example, MinGW-w64, under Wine" ${WORK}/readme_c.exe ${wine})

run("compile the MSVC-form client" ${CLANG} --target=i686-pc-windows-msvc -ffreestanding -O1 -Wall -Wextra
  -Werror -I${zip_root}/include -c ${CMAKE_CURRENT_LIST_DIR}/msvc_client.c -o ${WORK}/msvc_client.obj)
run("link the MSVC-form client" ${LLD_LINK} /entry:start /subsystem:console /nodefaultlib
  ${WORK}/msvc_client.obj ${zip_root}/lib/wvtreen.lib /out:${WORK}/msvc_client.exe)
execute_process(COMMAND ${wine} ${WORK}/msvc_client.exe RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "MSVC-form client under Wine: exit ${rc} (0: the three pages walked)\n${out}")
endif()
message(STATUS "MSVC-form client, lld-link and wvtreen.lib, under Wine: exit 0")
