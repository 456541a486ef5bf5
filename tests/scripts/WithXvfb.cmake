# scripts/with-xvfb, as the X11 and WebKit tests use it:
#   cmake -DWITH_XVFB=<script> -DXPROP=<xprop> -DDBUS_SEND=<dbus-send> -DGSETTINGS=<gsettings> -DWORK=<folder>
#         -P WithXvfb.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# A run's clients follow one another on one server, which keeps what the last
# one left: a server that reset whenever its last client left refused, now
# and then, the client that came in that moment (a browser test's next
# MiniBrowser, which then waited for ever).
execute_process(COMMAND ${WITH_XVFB} -- sh -c "\"$0\" -root -f KV_KEPT 8s -set KV_KEPT kept && \"$0\" -root KV_KEPT" ${XPROP}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "KV_KEPT\\(STRING\\) = \"kept\"")
    message(FATAL_ERROR "the second client did not find what the first left on the server (status ${status}):\n${out}${err}")
endif()

# A server that cannot start: the command does not run, and the message
# gives Xvfb's reason in a screenful (a server that tries every display
# number writes a megabyte a second of the same lines).
execute_process(COMMAND ${WITH_XVFB} -no-such-option -- ${CMAKE_COMMAND} -E touch ${WORK}/ran
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines lines)
if(status EQUAL 0 OR EXISTS ${WORK}/ran)
    message(FATAL_ERROR "with-xvfb ran the command without a server (status ${status})")
endif()
if(NOT err MATCHES "with-xvfb: Xvfb did not start" OR NOT err MATCHES "Unrecognized option: -no-such-option")
    message(FATAL_ERROR "with-xvfb did not say why the server did not start:\n${err}")
endif()
if(lines GREATER 30)
    message(FATAL_ERROR "with-xvfb wrote ${lines} lines for a server that did not start:\n${err}")
endif()

# The command has a session bus of its own (so that no D-Bus library starts
# one that outlives it), and the bus ends with the command: the daemon that
# answered is gone afterwards.
execute_process(COMMAND ${WITH_XVFB} -- ${DBUS_SEND} --session --print-reply --dest=org.freedesktop.DBus /
                        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "uint32 ([0-9]+)")
    message(FATAL_ERROR "the command found no session bus (status ${status}):\n${out}${err}")
endif()
if(EXISTS /proc/${CMAKE_MATCH_1})
    file(READ /proc/${CMAKE_MATCH_1}/cmdline left)
    message(FATAL_ERROR "the session bus outlived the command: process ${CMAKE_MATCH_1} (${left})")
endif()

# The services the bus starts on demand keep their files in the session's
# own folder, which goes with it, not in the caller's home: dconf's, which
# writes the settings a client changes (as a screen reader turns on the
# desktop's accessibility), wrote the user's real settings file. The command
# finds where the service keeps them, and that the change landed there.
if(NOT EXISTS "${GSETTINGS}")
    message(FATAL_ERROR "gsettings not found (scripts/packages-test.txt: libglib2.0-bin)")
endif()
set(home ${WORK}/caller-home)
file(MAKE_DIRECTORY ${home})
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${home} --unset=XDG_CONFIG_HOME --unset=XDG_CACHE_HOME
                        --unset=XDG_DATA_HOME --unset=XDG_STATE_HOME --unset=XDG_RUNTIME_DIR GSETTINGS_BACKEND=dconf
                        ${WITH_XVFB} -- sh -c [=[
"$0" set org.gnome.desktop.interface toolkit-accessibility true || exit 1
service=$("$1" --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:ca.desrt.dconf | sed -n 's/.*uint32 //p')
[ -n "$service" ] || { echo "no dconf service on the bus"; exit 1; }
config=$(tr '\0' '\n' < /proc/$service/environ | sed -n 's/^XDG_CONFIG_HOME=//p')
[ -n "$config" ] || config=$(tr '\0' '\n' < /proc/$service/environ | sed -n 's/^HOME=//p')/.config
[ -s "$config/dconf/user" ] || { echo "the setting was not written to $config/dconf/user"; exit 1; }
echo "written: $config/dconf/user"]=] ${GSETTINGS} ${DBUS_SEND}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "written: ")
    message(FATAL_ERROR "the session's settings service did not take the change (status ${status}):\n${out}${err}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES false ${home}/* ${home}/.*)
if(left)
    string(REPLACE ";" "\n  " left "${left}")
    message(FATAL_ERROR "the session wrote into the caller's home:\n  ${left}\n(${out})")
endif()
