# The scenes of scripts/bench-saver that are not the full-screen saver drawing: a saver nothing
# shows, an open settings dialog with its preview, and the idle mode while it waits. Sourced by
# scripts/bench-saver, which has set $saver, $probe, $build_dir, $display (its Xvfb), $work,
# $warm_up, $measured, $ticks and the helpers cpu_ticks, swaps, now, stop, still_running,
# holds, median_of and those of bench_wayland.sh. Each run appends "key figure value" lines to
# $work/side; print_side_table prints every figure's median and every round's value beside its
# goal. They run this build only: their goals are figures of their own, not ratios to another
# build.

# The idle mode waits this long in every round: its goal is a minute without CPU time.
idle_seconds=60

# The figures: scene key, figure, its label, the goal as text and as a condition on x (empty
# when the figure has no goal of its own).
side_figures=(
    "hidden-window|shown|CPU-s per s, shown||"
    "hidden-window|hidden|CPU-s per s, in the scratchpad||"
    "hidden-window|share|hidden ÷ shown|≤ 2 %|x <= 0.02"
    "hidden-window|hidden_fps|frames per s, in the scratchpad|0|x == 0"
    "hidden-layer|shown|CPU-s per s, shown||"
    "hidden-layer|hidden|CPU-s per s, under swaylock||"
    "hidden-layer|share|hidden ÷ shown|≤ 2 %|x <= 0.02"
    "hidden-layer|hidden_fps|frames per s, under swaylock|0|x == 0"
    "dialog|cpu_share|CPUs, nobody typing|≤ 0.25|x <= 0.25"
    "dialog|frames_per_s|the preview's frames per s||"
    "dialog|held_up_ms|longest hold-up of input while typing, ms|≤ 50|x <= 50"
    "dialog|edit_median_ms|an edit shown in the preview, median ms||"
    "dialog|edit_slowest_ms|an edit shown in the preview, slowest ms||"
    "idle|cpu_s|CPU-s over ${idle_seconds} s of waiting|0|x == 0"
    "idle|rss_mib|peak RSS MiB|≤ 20|x <= 20"
)

side_value() { echo "$1 $2 $3" >>"$work/side"; }

# Stops the benchmark with message $1 and the programs' messages.
fail_with_log() {
    echo "bench-saver: $1" >&2
    cat "$work/saver.log" >&2
    exit 1
}

# CPU seconds of process $1 per second over $measured, then its frames shown per second from the
# probe's count file $2: "cpu fps".
cpu_and_frames_rate() {
    local t0 c0 s0 t1 c1 s1
    t0=$(now) c0=$(cpu_ticks "/proc/$1/stat") s0=$(swaps "$2")
    sleep "$measured"
    t1=$(now) c1=$(cpu_ticks "/proc/$1/stat") s1=$(swaps "$2")
    awk -v t="$ticks" -v dt="$t0 $t1" -v c="$c0 $c1" -v s="$s0 $s1" 'BEGIN {
        split(dt, T, " "); split(c, C, " "); split(s, S, " ")
        printf "%.4f %.2f\n", (C[2] - C[1]) / t / (T[2] - T[1]), (S[2] - S[1]) / (T[2] - T[1]) }'
}

# Whether process $1 still runs (not ended, nor a zombie whose times stand still).
alive() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]; }

# The saver on headless sway, shown, then hidden: with $1 = window, a `-wayland -window` moved
# to sway's scratchpad; with $1 = layer, the full-screen saver on the background layer under
# swaylock. A fresh sway for every run, so no locker or scratchpad is left from the last one.
run_hidden() {
    local kind=$1 key=hidden-$1 dir=$work/wayland
    start_bench_sway
    local config=$dir/config-$key count=$dir/swaps-$key locker=
    mkdir -p "$config"
    chmod -R a+rwX "$config"
    rm -f "$count"
    touch "$count" && chmod 666 "$count"
    local where=(-wayland -window)
    [ "$kind" = window ] || where=(-layer background)
    in_bench_sway XDG_CONFIG_HOME="$config" LD_PRELOAD="$dir/bin/$(basename "$probe")" \
        GLOWMITES_SWAP_COUNT="$count" "$dir/bin/glowmites" "${where[@]}" 2>>"$work/saver.log" &
    saver_pid=$!
    sleep "$warm_up"
    still_running "$key"
    [ -s "$count" ] || fail_with_log "$key showed no frame"
    local shown hidden
    shown=$(cpu_and_frames_rate "$saver_pid" "$count")
    if [ "$kind" = window ]; then
        (in_bench_sway swaymsg '[app_id=glowmites] move scratchpad') >/dev/null
    else
        in_bench_sway swaylock -c 000000 2>>"$work/saver.log" &
        locker=$!
    fi
    sleep 1
    hidden=$(cpu_and_frames_rate "$saver_pid" "$count")
    alive "$saver_pid" || fail_with_log "the saver of $key ended while hidden"
    stop "$saver_pid"
    saver_pid=
    [ -z "$locker" ] || stop "$locker"
    stop_bench_sway
    side_value "$key" shown "${shown% *}"
    side_value "$key" hidden "${hidden% *}"
    side_value "$key" share "$(awk -v a="${hidden% *}" -v b="${shown% *}" \
        'BEGIN { printf "%.4f", (b > 0 ? a / b : 1) }')"
    side_value "$key" hidden_fps "${hidden#* }"
}

# The settings dialog with its preview, on the Xvfb: $measured seconds open, as many typing.
run_dialog() {
    DISPLAY="$display" "$build_dir/bench/glowmites-dialog-bench" "$measured" "$measured" \
        >"$work/dialog-figures" 2>>"$work/saver.log" ||
        fail_with_log "the dialog's benchmark failed"
    local figure value
    while read -r figure value; do
        side_value dialog "$figure" "$value"
    done <"$work/dialog-figures"
}

# `glowmites -idle -timeout 600` on the Xvfb, with no message bus to reach: once it waits in
# its poll on all its sources (as the idle mode's tests see it), its CPU time over
# $idle_seconds, then its peak RSS.
run_idle() {
    local config=$work/config-idle
    mkdir -p "$config"
    env -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW DISPLAY="$display" XDG_CONFIG_HOME="$config" \
        HOME="$config" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/system_bus_socket \
        "$saver" -idle -timeout 600 2>>"$work/saver.log" &
    saver_pid=$!
    local number descriptors
    for _ in $(seq 300); do
        still_running "the idle mode"
        read -r number _ descriptors _ <"/proc/$saver_pid/syscall" || true
        [ "$number" = 7 ] && [ $((descriptors)) -ge 5 ] && break
        sleep 0.1
    done
    [ "$number" = 7 ] || fail_with_log "the idle mode never waited"
    local c0 c1
    c0=$(cpu_ticks "/proc/$saver_pid/stat")
    sleep "$idle_seconds"
    still_running "the idle mode"
    c1=$(cpu_ticks "/proc/$saver_pid/stat")
    side_value idle cpu_s "$(awk -v d="$((c1 - c0))" -v t="$ticks" \
        'BEGIN { printf "%.2f", d / t }')"
    side_value idle rss_mib "$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' \
        "/proc/$saver_pid/status")"
    stop "$saver_pid"
    saver_pid=
}

# Scene $1 (a key of the side scenes).
run_side_scene() {
    case $1 in
    hidden-window) run_hidden window ;;
    hidden-layer) run_hidden layer ;;
    dialog) run_dialog ;;
    idle) run_idle ;;
    esac
}

# The table of the side scenes that ran; a goal is met where every round meets it.
print_side_table() {
    local entry key figure label goal condition values median met value
    echo
    echo "The saver's other scenes (this build only; headless sway 1920x1080 with pixman for a" \
        "saver nothing shows, the Xvfb for the dialog and the idle mode): median [every round]."
    echo
    echo "| run | figure | measured | goal | met |"
    echo "|---|---|---|---|---|"
    for entry in "${side_figures[@]}"; do
        IFS='|' read -r key figure label goal condition <<<"$entry"
        values=$(awk -v k="$key" -v f="$figure" '$1 == k && $2 == f { print $3 }' "$work/side")
        [ -n "$values" ] || continue
        median=$(median_of <<<"$values")
        # Met only where every round meets it.
        met=–
        if [ -n "$condition" ]; then
            met=yes
            while read -r value; do
                [ "$(holds "$value" "$condition")" = yes ] || met="**no**"
            done <<<"$values"
        fi
        printf '| %s | %s | %s [%s] | %s | %s |\n' "$(side_scene_name "$key")" "$label" "$median" \
            "$(paste -sd' ' <<<"$values")" "${goal:-–}" "$met"
    done
}
