# cmake --install puts the program in the FHS layout under the prefix:
#   bin/tonvista                      the program
#   lib/libRundial.so.1               the knob library (lib/<arch> under /usr)
#   share/tonvista/                   the program folder: listdefault.tvl,
#                                     icon.png, resources/
#   share/applications/tonvista.desktop
#   share/icons/hicolor/<n>x<n>/apps/tonvista.png, n = 16 24 32 48 64 128 256
# The installed program finds share/tonvista and the library relative to its
# own folder (platform/shell/shell.h), so the prefix may be moved.
include(GNUInstallDirs)
set(TONVISTA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tonvista)

install(TARGETS tonvista RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded at run time by its file name; no development link.
install(TARGETS Rundial LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
install(FILES ${TONVISTA_BIN_DIR}/listdefault.tvl ${TONVISTA_BIN_DIR}/icon.png
        DESTINATION ${TONVISTA_INSTALL_DATADIR})
# Everything the build puts beside the program for it to read at run time.
install(DIRECTORY ${TONVISTA_BIN_DIR}/resources/ DESTINATION ${TONVISTA_INSTALL_DATADIR}/resources)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/tonvista.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The desktop entry's icon, drawn at each size (resources/icon/make-icon.sh).
foreach(_size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icon/hicolor/${_size}x${_size}/tonvista.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
