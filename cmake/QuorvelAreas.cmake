# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, so that
# a new area (src/<area>, tests/<area>, bench/<area>) needs no edit of a shared list.
function(quorvel_add_area_subdirectories)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(dir IN LISTS children)
        if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
