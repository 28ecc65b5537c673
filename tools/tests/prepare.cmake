# Lays out the inputs of the tool's cases in WORK: the outlines, streams
# built from them, hand-written streams, and damaged copies.
#   TOOL, FIXTURE, INPUTS, WORK
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB outlines ${INPUTS}/*.outline ${INPUTS}/*.json)
file(COPY ${outlines} DESTINATION ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

run(${TOOL} build small.outline -o small.wvt)
run(${TOOL} build flat.outline -o flat.wvt)
run(${TOOL} build numbers.outline -o numbers.wvt)
run(${TOOL} build wide.outline -o wide.wvt)
run(${TOOL} build deep_empty.json -o deep_empty.wvt)
# The same stream without its titles, and with a broken titles file.
file(COPY_FILE ${WORK}/small.wvt ${WORK}/bare.wvt)
file(COPY_FILE ${WORK}/small.wvt ${WORK}/mistitled.wvt)
file(WRITE ${WORK}/mistitled.wvt.titles "wvtree titles 1\n1\tGarden\nnot a title line\n")

file(GLOB hexes ${INPUTS}/*.hex)
foreach(hex IN LISTS hexes)
  get_filename_component(name ${hex} NAME_WE)
  run(${FIXTURE} hex ${hex} ${name}.wvt)
endforeach()

# Damaged copies of small.wvt.
run(${FIXTURE} cut small.wvt 0 empty.wvt)
run(${FIXTURE} cut small.wvt 5 header.wvt)
run(${FIXTURE} cut small.wvt 30 midrecord.wvt)
run(${FIXTURE} cut small.wvt -4 nomark.wvt)
run(${FIXTURE} cut small.wvt -2 halfmark.wvt)
run(${FIXTURE} append small.wvt "01 02 03" trailing.wvt)
run(${FIXTURE} append small.wvt "34 12 00 00 00 00 00 00 00 00" twomarks.wvt)
run(${FIXTURE} random 1 64 random1.wvt)
run(${FIXTURE} random 2 4096 random2.wvt)
