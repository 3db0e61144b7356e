# velorin.cmake – was Hauptbau und Fuzz-Bau teilen: die Fassung, die Hostendung der Ordovan-Server,
# Sprachstand, Bauart und Bibliotheken des Kerns und den Kopf mit der Fassung.

# Die einzige Stelle der Programmfassung; project() beider Bauten nimmt sie von hier.
set(VL_FASSUNG 0.18.0)

# Projektdateien aus Ordovan-Links werden per https nur von Hosts mit dieser Endung
# (oder von localhost/127.0.0.1) gelesen. Die Endung beginnt mit „.“, damit sie nur
# ganze Namensteile trifft.
set(VL_ORDOVAN_HOSTENDUNG ".ordovan.de" CACHE STRING "Hostendung der Ordovan-Server (beginnt mit „.“)")
if(NOT VL_ORDOVAN_HOSTENDUNG MATCHES "^\\.[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$")
  message(FATAL_ERROR "VL_ORDOVAN_HOSTENDUNG muss mit „.“ beginnen und ein Hostname sein: ${VL_ORDOVAN_HOSTENDUNG}")
endif()

# Nach project(): Sprachstand, Bauart, ccache und die Bibliotheken, die der Kern braucht.
macro(vl_gemeinsam_einrichten)
  set(CMAKE_CXX_STANDARD 23)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  set(CMAKE_CXX_EXTENSIONS OFF)
  set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
  endif()
  # Wiederholte Bauten (Sanitizer-, Fuzz- und Arbeitsbäume) übersetzen Unverändertes nicht neu.
  find_program(VL_CCACHE ccache)
  if(VL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VL_CCACHE}")
  endif()
  find_package(PkgConfig REQUIRED)
  find_package(Threads REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(CURL REQUIRED)
endmacro()

# Ziel vlfassung: der erzeugte Kopf fassung.hpp mit der Fassung aus project().
function(vl_fassung_erzeugen)
  set(ordner "${CMAKE_BINARY_DIR}/erzeugt/fassung")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fassung.hpp.in" "${ordner}/fassung.hpp" @ONLY)
  add_library(vlfassung INTERFACE)
  target_include_directories(vlfassung INTERFACE "${ordner}")
endfunction()
