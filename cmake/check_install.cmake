# CTest test install_layout: installs the build into a scratch folder as the
# Debian packages lay it out (prefix /usr) and checks that every file a
# machine needs is there and names the paths it is installed at.
#   cmake -D BUILD_DIR=<build> -D SCRATCH_DIR=<folder> -D WITH_CLIENT=ON|OFF -P check_install.cmake

cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH_DIR}")
set(ENV{DESTDIR} "${SCRATCH_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${error}")
endif()
set(root "${SCRATCH_DIR}/usr")

set(expected bin/sorvaly-server lib/systemd/system/sorvaly-server.service lib/sysusers.d/sorvaly-server.conf
             share/doc/sorvaly-server/installing.md)
if(WITH_CLIENT)
  list(APPEND expected bin/sorvaly share/applications/sorvaly.desktop share/icons/hicolor/scalable/apps/sorvaly.svg)
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/sorvaly.png)
  endforeach()
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${root}/${path}")
    message(SEND_ERROR "not installed: /usr/${path}")
  endif()
endforeach()

# The unit starts the installed server on the service's own data folder.
file(STRINGS "${root}/lib/systemd/system/sorvaly-server.service" exec REGEX "^ExecStart=")
set(wanted "ExecStart=/usr/bin/sorvaly-server --data-dir /var/lib/sorvaly-server $SORVALY_SERVER_OPTIONS")
if(NOT exec STREQUAL wanted)
  message(SEND_ERROR "the unit's ${exec}\n is not ${wanted}")
endif()

if(WITH_CLIENT)
  file(READ "${root}/share/applications/sorvaly.desktop" entry)
  # Whole lines, but the handler's list (a ";" would split this list).
  foreach(line "Exec=sorvaly %u\n" "Icon=sorvaly\n" "MimeType=x-scheme-handler/sorvaly")
    string(FIND "${entry}" "\n${line}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "the desktop entry lacks the line ${line}")
    endif()
  endforeach()
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${root}/share/applications/sorvaly.desktop"
                    RESULT_VARIABLE result OUTPUT_VARIABLE complaint ERROR_VARIABLE complaint)
    if(NOT result EQUAL 0)
      message(SEND_ERROR "desktop-file-validate: ${complaint}")
    endif()
  endif()
endif()
file(REMOVE_RECURSE "${SCRATCH_DIR}")
