# node_tests.cmake – Testdateien für node:test (Seite in Chromium, Shell unter Xvfb) als CTest-Tests.

# Jede Datei ORDNER/*.test.mjs wird ein Test LABEL.NAME mit dem Label LABEL, nacheinander (RUN_SERIAL:
# Chromium und Xvfb teilen sich sonst die Kerne mit den Kerntests). Hängt eine Datei, beendet CTest nach
# `frist` Sekunden sie und jeden Prozess darunter (Browser, vl-serve, Xvfb) und meldet den Fehlschlag.
function(vl_node_tests ordner label frist)
  find_program(VL_NODE node REQUIRED)
  file(GLOB dateien CONFIGURE_DEPENDS ${ordner}/*.test.mjs)
  foreach(datei IN LISTS dateien)
    get_filename_component(name ${datei} NAME)
    string(REPLACE ".test.mjs" "" name ${name})
    add_test(NAME ${label}.${name}
             COMMAND ${VL_NODE} --test --test-concurrency=1 --test-timeout=300000 ${datei}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${label}.${name} PROPERTIES LABELS ${label} TIMEOUT ${frist} RUN_SERIAL TRUE
                         ENVIRONMENT "VL_BAU=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
