# Loading streams as the tool does (the check, the titles files, the restore
# of checked streams), a library of its own: the qt_pages example opens and
# refuses streams with the tool's code and words. Included by the tool and
# by cmake/qt.cmake, whichever comes first, so the example builds without
# the tool.
if(NOT TARGET wvtree_streams)
  set(dir ${CMAKE_CURRENT_LIST_DIR}/src)
  add_library(wvtree_streams STATIC ${dir}/book_file.cpp ${dir}/check.cpp ${dir}/common.cpp ${dir}/library.cpp ${dir}/stream.cpp
    ${dir}/titles.cpp ${dir}/utf8.cpp)
  target_include_directories(wvtree_streams PUBLIC ${dir})
  target_link_libraries(wvtree_streams PUBLIC wvtreen)
endif()
