# Install rules. An installation mirrors the build tree's bin/ folder under
# <prefix>/lib/pellam: every program finds its libraries and data relative to
# its own executable, so the layout below that folder is the build tree's.
# Programs a user starts by hand get a link in <prefix>/bin; server programs
# are listed in lib/pellam/registration.list for pellam-install-register, and
# get a D-Bus service file in <prefix>/share/dbus-1/services (a system-wide
# installation's bus finds them there; a per-user one writes its own at
# registration).

set(PELLAM_INSTALL_DIR lib/pellam)

# Writes `content` into <prefix>/<destination> at install time, with
# "@PREFIX@" replaced by the prefix the installation is made for (files that
# name the installed programs by their absolute path).
function(pellam_install_generated destination content)
  string(REPLACE "\\" "\\\\" escaped "${content}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  install(CODE "
    string(REPLACE \"@PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" text \"${escaped}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    message(STATUS \"Installing: \${target}\")
    file(WRITE \"\${target}\" \"\${text}\")")
endfunction()

# pellam_install_program(<target> [COMMAND] [SERVER])
# COMMAND: a link in <prefix>/bin. SERVER: registered by pellam-install-register
# and started by the bus.
function(pellam_install_program target)
  cmake_parse_arguments(ARG "COMMAND;SERVER" "" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${PELLAM_INSTALL_DIR})
  if(ARG_COMMAND)
    install(CODE "
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${target}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      message(STATUS \"Installing: \${link}\")
      file(CREATE_LINK \"../${PELLAM_INSTALL_DIR}/${target}\" \"\${link}\" SYMBOLIC)")
  endif()
  if(ARG_SERVER)
    set_property(GLOBAL APPEND PROPERTY PELLAM_REGISTERED_PROGRAMS ${target})
    pellam_install_generated(share/dbus-1/services/org.pellam.Server.${target}.service
      "[D-BUS Service]\nName=org.pellam.Server.${target}\nExec=\"@PREFIX@/${PELLAM_INSTALL_DIR}/${target}\" -Embedding\n")
  endif()
endfunction()

# pellam_install_files(<folder below lib/pellam> <file>...): data kept beside
# a program or library.
function(pellam_install_files folder)
  install(FILES ${ARGN} DESTINATION ${PELLAM_INSTALL_DIR}/${folder})
endfunction()

# pellam_install_desktop_entry(<desktop file> <svg icon>)
# A menu entry and its scalable icon; "@PREFIX@" in the entry names the
# installation.
function(pellam_install_desktop_entry entry icon)
  file(READ ${entry} text)
  get_filename_component(name ${entry} NAME)
  get_filename_component(icon_name ${entry} NAME_WLE)
  pellam_install_generated(share/applications/${name} "${text}")
  install(FILES ${icon} DESTINATION share/icons/hicolor/scalable/apps RENAME ${icon_name}.svg)
endfunction()

# Called once at the end of the top-level list: the registration list.
function(pellam_install_registration_list)
  get_property(programs GLOBAL PROPERTY PELLAM_REGISTERED_PROGRAMS)
  list(SORT programs)
  list(JOIN programs "\n" lines)
  pellam_install_generated(${PELLAM_INSTALL_DIR}/registration.list "${lines}\n")
endfunction()
