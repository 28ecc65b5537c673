# The project's warning flags, given to its own targets only: at the end of
# the project's directory, every target built from a directory of its source
# tree gets them. Directory-wide flags would reach GoogleTest when it is
# built from source here, and scoped this way nothing can leak to a project
# that adds this one.

set(WVTREEN_WARNING_FLAGS -Wall -Wextra)
if(WVTREEN_WERROR)
  list(APPEND WVTREEN_WARNING_FLAGS -Werror)
endif()

# Appends to out the directory dir and those below it that lie in the
# project's source tree.
function(wvtreen_own_directories dir out)
  set(found ${${out}})
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE own)
  if(own)
    list(APPEND found ${dir})
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    wvtreen_own_directories(${subdir} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(wvtreen_apply_warnings)
  set(dirs)
  wvtreen_own_directories(${PROJECT_SOURCE_DIR} dirs)
  foreach(dir IN LISTS dirs)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${target} PRIVATE ${WVTREEN_WARNING_FLAGS})
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL wvtreen_apply_warnings)
