# tonvista_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...] [X11])
#
# Every test runs with a HOME of its own: a fresh documents folder, settings
# file, runtime folder and an ALSA configuration whose default device is the
# null device, so the real audio output path runs on machines without sound.
# No proxy variable of the caller's environment reaches a test: loopback
# requests go straight to the loopback server (the test of the system's
# proxy sets its own).
# Widget tests use the offscreen platform unless X11 is given (then the test
# needs a display and runs under Xvfb through tools/xvfb-test.sh).
#
# What a result may depend on is the same on every machine: one offscreen
# screen of 800 x 800 pixels at 96 dpi, the fonts of tools/deps.sh only
# (Arial is Liberation Sans), and the C locale unless ENV names another.
set(TONVISTA_TEST_ENV_DIR ${CMAKE_BINARY_DIR}/testenv)
file(WRITE ${TONVISTA_TEST_ENV_DIR}/offscreen.json [=[
{
    "synchronousWindowSystemEvents": false,
    "windowFrameMargins": true,
    "screens": [{"name": "Offscreen", "x": 0, "y": 0, "width": 800, "height": 800,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]
}
]=])
file(WRITE ${TONVISTA_TEST_ENV_DIR}/fonts.conf [=[
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
    <dir>/usr/share/fonts/truetype/liberation2</dir>
    <dir>/usr/share/fonts/truetype/dejavu</dir>
    <cachedir>]=] ${TONVISTA_TEST_ENV_DIR} [=[/fontcache</cachedir>
    <alias binding="same"><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
    <alias binding="same"><family>Helvetica</family><prefer><family>Liberation Sans</family></prefer></alias>
    <alias binding="same"><family>Times New Roman</family><prefer><family>Liberation Serif</family></prefer></alias>
    <alias binding="same"><family>Courier New</family><prefer><family>Liberation Mono</family></prefer></alias>
    <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
    <alias><family>Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
    <alias><family>sans</family><prefer><family>DejaVu Sans</family></prefer></alias>
    <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
    <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
    <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
</fontconfig>
]=])

set(TONVISTA_PROXY_VARIABLES http_proxy https_proxy ftp_proxy all_proxy no_proxy
    HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY NO_PROXY)

function(tonvista_add_test)
    cmake_parse_arguments(T "X11" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE tonvista_options Qt6::Test ${T_LIBS})
    set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
    set(env
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/.config"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache"
        "XDG_RUNTIME_DIR=${home}/run"
        "PULSE_SERVER=unix:/nonexistent"
        "FONTCONFIG_FILE=${TONVISTA_TEST_ENV_DIR}/fonts.conf"
        "LC_ALL=C.UTF-8"
        "TONVISTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        "TONVISTA_BIN_DIR=${TONVISTA_BIN_DIR}"
        ${T_ENV})
    set(unset_args)
    set(unset_mods)
    foreach(var ${TONVISTA_PROXY_VARIABLES})
        list(APPEND unset_args --unset=${var})
        list(APPEND unset_mods ${var}=unset:)
    endforeach()
    if(T_X11)
        add_test(NAME ${T_NAME}
            COMMAND ${CMAKE_COMMAND} -E env ${unset_args} ${env}
                    bash ${CMAKE_SOURCE_DIR}/tools/xvfb-test.sh ${home} $<TARGET_FILE:${T_NAME}>)
        list(APPEND T_LABELS x11)
    else()
        add_test(NAME ${T_NAME}
            COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fresh-home.sh ${home} $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT
            "${env};QT_QPA_PLATFORM=offscreen:configfile=${TONVISTA_TEST_ENV_DIR}/offscreen.json"
            ENVIRONMENT_MODIFICATION "${unset_mods}")
    endif()
    if("engine" IN_LIST T_LABELS OR "db" IN_LIST T_LABELS)
        add_dependencies(sanitized_tests ${T_NAME})
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
endfunction()
