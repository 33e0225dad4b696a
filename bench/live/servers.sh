# bench/live/servers.sh: the private servers a run of the real program needs,
# sourced by bench/live/run.sh and bench/soak/run.sh. Each function starts
# its server in the background, adds its process to the array `pids` and
# returns once the server answers; `work` is the run's folder.

fail() { echo "${0##*/}: $*" >&2; exit 1; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds.
wait_for() {
    local tries=$(($1 * 10)); shift
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1)); [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
secret() { od -An -N8 -tx1 /dev/urandom | tr -d ' \n'; }

# start_display :N — Xvfb, 1280x1024x24, no TCP; exports DISPLAY.
start_display() {
    [ ! -e "/tmp/.X11-unix/X${1#:}" ] || fail "display $1 is in use; pass --display"
    Xvfb "$1" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=$1
    wait_for 10 xdotool getdisplaygeometry || fail "Xvfb did not start on $1 (see xvfb.log)"
}

# start_pulse SINK — PulseAudio with its own runtime folder, state and socket,
# no autospawn, no system instance, one null sink SINK as the default;
# exports PULSE_SERVER and PULSE_CLIENTCONFIG.
start_pulse() {
    local pulse=$work/pulse
    mkdir -p "$pulse/run" "$pulse/home" "$pulse/state"
    chmod 700 "$pulse/run"
    cat >"$pulse/default.pa" <<PA
load-module module-null-sink sink_name=$1 rate=44100 channels=2
set-default-sink $1
set-default-source $1.monitor
load-module module-native-protocol-unix socket=$pulse/native auth-anonymous=1
PA
    # Without memfd: PulseAudio 16 aborts on a memfd block of a client it has
    # lost track of (its issue 824), which the players' stalls and the monitor
    # recordings' restarts brought about within minutes. POSIX shared memory
    # carries the sound instead, for every player alike.
    printf 'autospawn = no\nenable-memfd = no\n' >"$pulse/client.conf"
    HOME=$pulse/home XDG_RUNTIME_DIR=$pulse/run PULSE_RUNTIME_PATH=$pulse/run PULSE_STATE_PATH=$pulse/state \
        pulseaudio -n -F "$pulse/default.pa" --daemonize=no --use-pid-file=no --exit-idle-time=-1 --enable-memfd=no \
        --realtime=no --high-priority=no --log-level=error --log-target="file:$pulse/log" &
    pids+=($!)
    export PULSE_SERVER=unix:$pulse/native PULSE_CLIENTCONFIG=$pulse/client.conf
    wait_for 10 pactl info || fail "PulseAudio did not start (see pulse/log)"
}

# start_icecast PORT — Icecast 2.4 on 127.0.0.1:PORT with its default burst
# on connect (64 KB); sets source_pw and admin_pw (user "admin").
start_icecast() {
    local port=$1 ice=$work/icecast owner=""
    port_open "$port" && fail "port $port is in use; pass --port"
    mkdir -p "$ice/log"
    source_pw=$(secret) admin_pw=$(secret)
    if [ "$(id -u)" -eq 0 ]; then
        # Icecast refuses to run as root.
        chown nobody:nogroup "$ice/log"
        owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
    fi
    cat >"$ice/icecast.xml" <<XML
<icecast>
  <location>bench</location><admin>bench@localhost</admin>
  <limits>
    <clients>20</clients><sources>4</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>$source_pw</source-password><relay-password>$(secret)</relay-password>
    <admin-user>admin</admin-user><admin-password>$admin_pw</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths>
    <basedir>/usr/share/icecast2</basedir><logdir>$ice/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
XML
    chmod 600 "$ice/icecast.xml"
    icecast2 -c "$ice/icecast.xml" >"$ice/stdout.log" 2>&1 &
    pids+=($!)
    wait_for 10 port_open "$port" || fail "Icecast did not start (see icecast/)"
}

# feed_mount PORT MOUNT NAME TONE — 128 kbps MP3 of pink noise, a different
# one per channel, under a TONE Hz tone, encoded at real time by ffmpeg. The
# source's head is written here, since ffmpeg's Icecast output cannot
# announce a bit rate (icy-br).
feed_mount() {
    local port=$1 mount=$2 name=$3 tone=$4 sound
    sound="anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:seed=1[l];"
    sound+="anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:seed=2[r];"
    sound+="sine=frequency=$tone:sample_rate=44100,asplit[t1][t2];"
    sound+="[l][t1]amix=inputs=2[lm];[r][t2]amix=inputs=2[rm];[lm][rm]amerge=inputs=2[out0]"
    (
        exec 3<>"/dev/tcp/127.0.0.1/$port"
        printf 'SOURCE %s HTTP/1.0\r\nAuthorization: Basic %s\r\nContent-Type: audio/mpeg\r\n' \
            "$mount" "$(printf 'source:%s' "$source_pw" | base64)" >&3
        printf 'ice-name: %s\r\nice-genre: Test\r\nice-bitrate: 128\r\nice-public: 0\r\n\r\n' "$name" >&3
        exec ffmpeg -nostdin -loglevel error -re -f lavfi -i "$sound" -c:a libmp3lame -b:a 128k \
            -id3v2_version 0 -write_xing 0 -f mp3 pipe:1 >&3 2>>"$work/ffmpeg.log"
    ) &
    pids+=($!)
    wait_for 15 mount_up "$port" "$mount" || fail "the mount $mount did not come up (see ffmpeg.log)"
}
mount_up() (
    exec 3<>"/dev/tcp/127.0.0.1/$1"
    printf 'GET %s HTTP/1.0\r\n\r\n' "$2" >&3
    head -c 12 <&3 | grep -q 200
)
