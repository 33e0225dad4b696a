# tonvista_add_subfolders(): adds every subfolder of the current folder that
# has a CMakeLists.txt, in name order; one area each.
function(tonvista_add_subfolders)
    file(GLOB _areas LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _areas)
    foreach(_area ${_areas})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_area} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_area}/CMakeLists.txt)
            add_subdirectory(${_area})
        endif()
    endforeach()
endfunction()
