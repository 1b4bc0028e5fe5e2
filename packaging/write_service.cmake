# Writes the server's systemd unit at install time, when the prefix it names is
# known: `cmake --install` uses the configured prefix, cpack installs into /usr.
# Set by the install(CODE) before it: SORVALY_SERVICE_TEMPLATE, SORVALY_BINDIR,
# SORVALY_SERVER_DOCDIR (both relative to the prefix).
set(bindir "${CMAKE_INSTALL_PREFIX}/${SORVALY_BINDIR}")
set(docdir "${CMAKE_INSTALL_PREFIX}/${SORVALY_SERVER_DOCDIR}")
set(unit "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/sorvaly-server.service")
message(STATUS "Installing: ${unit}")
configure_file("${SORVALY_SERVICE_TEMPLATE}" "${unit}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit}")
