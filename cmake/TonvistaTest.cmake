# tonvista_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...] [X11] [PULSE])
#
# Every test runs with a HOME of its own: a fresh documents folder, settings
# file, runtime folder and an ALSA configuration whose default device is the
# null device, so the real audio output path runs on machines without sound.
# A test that plays sound says PULSE: its sound goes to the null sink of a
# private PulseAudio server of the build folder (the fixture "pulse", which
# ctest starts before the first such test and stops after the last), which
# takes it at the pace of playing it; ALSA's null device takes it as fast as
# it comes and would spin a core for every playing test.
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

# Under the sanitizers LeakSanitizer checks every test at its end. GLib's
# slice allocator hands out small blocks from larger chunks it keeps, so a
# lost block would still look reachable. The system's libraries have no
# frame pointers, so the fast unwinder stops at g_malloc; the engine tests,
# which run GStreamer, take the slow one (some three times the time), which
# the report and the suppressions (one-time allocations inside third-party
# libraries only) need there.
set(TONVISTA_SANITIZER_ENV)
if(TONVISTA_SANITIZE)
    set(TONVISTA_SANITIZER_ENV "G_SLICE=always-malloc"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")
endif()

set(TONVISTA_PROXY_VARIABLES http_proxy https_proxy ftp_proxy all_proxy no_proxy
    HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY NO_PROXY)

set(TONVISTA_TEST_PULSE_DIR ${CMAKE_BINARY_DIR}/testpulse)

function(tonvista_pulse_fixture)
    get_property(added GLOBAL PROPERTY TONVISTA_PULSE_FIXTURE)
    if(added)
        return()
    endif()
    set_property(GLOBAL PROPERTY TONVISTA_PULSE_FIXTURE ON)
    add_test(NAME tonvista_pulse_start
        COMMAND bash ${CMAKE_SOURCE_DIR}/tools/test-pulse.sh start ${TONVISTA_TEST_PULSE_DIR})
    add_test(NAME tonvista_pulse_stop
        COMMAND bash ${CMAKE_SOURCE_DIR}/tools/test-pulse.sh stop ${TONVISTA_TEST_PULSE_DIR})
    set_tests_properties(tonvista_pulse_start PROPERTIES FIXTURES_SETUP pulse TIMEOUT 60)
    set_tests_properties(tonvista_pulse_stop PROPERTIES FIXTURES_CLEANUP pulse TIMEOUT 60)
endfunction()

function(tonvista_add_test)
    cmake_parse_arguments(T "X11;PULSE" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE tonvista_options Qt6::Test ${T_LIBS})
    set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
    set(pulse_server unix:/nonexistent)
    if(T_PULSE)
        tonvista_pulse_fixture()
        set(pulse_server unix:${TONVISTA_TEST_PULSE_DIR}/native)
    endif()
    set(env
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/.config"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache"
        "XDG_RUNTIME_DIR=${home}/run"
        "PULSE_SERVER=${pulse_server}"
        "FONTCONFIG_FILE=${TONVISTA_TEST_ENV_DIR}/fonts.conf"
        "LC_ALL=C.UTF-8"
        "TONVISTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        "TONVISTA_BIN_DIR=${TONVISTA_BIN_DIR}"
        ${TONVISTA_SANITIZER_ENV}
        ${T_ENV})
    if(TONVISTA_SANITIZE)
        set(asan detect_leaks=1)
        if("engine" IN_LIST T_LABELS)
            string(APPEND asan :fast_unwind_on_malloc=0:malloc_context_size=12)
        endif()
        list(APPEND env "ASAN_OPTIONS=${asan}")
    endif()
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
    if(T_PULSE)
        set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED pulse)
    endif()
    if("engine" IN_LIST T_LABELS OR "db" IN_LIST T_LABELS OR "recording" IN_LIST T_LABELS)
        add_dependencies(sanitized_tests ${T_NAME})
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
endfunction()
