# Das Debian-Paket velorin-viewer_<Fassung>_amd64.deb: cmake --build build --target package.
# Abhängigkeiten aus den Programmen (dpkg-shlibdeps) und die GStreamer-Plugins, die H.264 im
# Fenster abspielen. Desktop-, MIME- und Symbol-Caches erneuern die Trigger der Pakete, die sie
# besitzen; eigene Betreuerskripte braucht es nicht.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velorin-viewer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velorin)
set(CPACK_PACKAGE_CONTACT "Velorin <viewer@velorin.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kanalinspektionsprojekte (.vl3d) offline ansehen")
set(CPACK_PACKAGE_DESCRIPTION "Velorin Viewer zeigt Projektdateien von Kanalinspektionen: das Leitungsnetz
als 3D-Plan, die Feststellungen jeder Haltung mit Fotos und Inspektionsvideo,
Sanierungsmaßnahmen und PDF-Berichte. Projektdateien werden an Ort und Stelle
gelesen, Links aus dem Ordovan-Portal mit Byte-Bereichen vom Server.
Dazu die Werkzeuge vl3d-ls, vl3d-pack, vl3d-import und vl-serve.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velorin.de/viewer")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-libav, gstreamer1.0-plugins-good")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/paket)
include(CPack)
