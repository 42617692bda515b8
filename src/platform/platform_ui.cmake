# Key states, path shortening and menu item sizing.
target_sources(quorvel_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/path_shortening.cpp ${CMAKE_CURRENT_LIST_DIR}/path_shortening.h
)
target_sources(quorvel_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/key_state.cpp ${CMAKE_CURRENT_LIST_DIR}/key_state.h
    ${CMAKE_CURRENT_LIST_DIR}/menu_item_size.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_item_size.h
    ${CMAKE_CURRENT_LIST_DIR}/password_prompt_watch.cpp ${CMAKE_CURRENT_LIST_DIR}/password_prompt_watch.h
    ${CMAKE_CURRENT_LIST_DIR}/after_first_show.cpp ${CMAKE_CURRENT_LIST_DIR}/after_first_show.h
)

# The Caps Lock indicator is read through XKB where Qt runs on X11.
if(UNIX AND NOT APPLE)
    find_package(X11)
    if(X11_FOUND AND X11_Xkb_FOUND)
        set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/key_state.cpp PROPERTIES
            COMPILE_DEFINITIONS QUORVEL_HAVE_XKB)
        # quorvel_ui belongs to the parent folder, which must see the imported target too.
        set_target_properties(X11::X11 PROPERTIES IMPORTED_GLOBAL TRUE)
        target_link_libraries(quorvel_ui PRIVATE X11::X11)
    endif()
endif()
