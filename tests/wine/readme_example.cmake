# Runs the README's C example, built for Windows, under Wine, and checks its
# whole output and its exit status.
#   cmake -DPROGRAM=<exe> -DEMULATOR=<the Wine command, "|" between words> -P readme_example.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../packages/helpers.cmake)
string(REPLACE "|" ";" emulator "${EMULATOR}")
run_readme_example("README's C example under Wine" ${PROGRAM} ${emulator})
