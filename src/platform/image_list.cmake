# The main window's image list, the map panel's pictures and the program icon.
target_sources(quorvel_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/image_list.cpp ${CMAKE_CURRENT_LIST_DIR}/image_list.h
)
# Linked as objects into whatever uses quorvel_ui, so the resource registers itself even though
# the library is static.
qt_add_resources(quorvel_ui quorvel_images
    PREFIX /quorvel
    BASE ${CMAKE_CURRENT_LIST_DIR}/resources
    FILES ${CMAKE_CURRENT_LIST_DIR}/resources/quorvel.svg
)
