# The Qt client of the installed package, configured with Qt out of reach:
# asking for the qt component must fail, and say that Qt 6 is what is
# missing. -DSOURCE -DBINARY -DGENERATOR -DCXX -DPREFIX
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the qt component was found without Qt:\n${out}")
endif()
if(NOT out MATCHES "Qt6" OR NOT out MATCHES "wvtreen")
  message(FATAL_ERROR "the failure does not name Qt6 and wvtreen:\n${out}")
endif()
