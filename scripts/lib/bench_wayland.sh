# The Wayland host beside the X11 host, for scripts/bench-saver, which sources this file and has
# set $saver, $probe, $display (its Xvfb), $work, $rounds, $warm_up, $measured and the helpers
# cpu_ticks, swaps, now, stop, ratio, holds and setting_options. Headless sway at 1920x1080
# (pixman, as an ordinary user: sway refuses root) runs `glowmites -wayland`; the Xvfb runs `glowmites -root`;
# at the defaults and at the 60 fps setting, rounds interleaved. Frames shown are the saver's
# buffer swaps (eglSwapBuffers on Wayland), counted by the same probe.

wayland_sway_pid=

# Becomes `argv`, as nobody when this runs as root: run in the background, its process id is
# then the program's own.
exec_as_session_user() {
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        exec "$@"
    fi
}

# A sway of its own, with a fresh runtime folder (so no socket is left from an earlier one).
start_bench_sway() {
    local dir=$work/wayland
    rm -rf "$dir/runtime"
    mkdir -p "$dir/runtime" "$dir/bin"
    chmod 755 "$work" "$dir" "$dir/bin"
    chmod 700 "$dir/runtime"
    # A copy of the saver and the probe that the ordinary user can reach wherever the build is.
    cp "$saver" "$probe" "$dir/bin/"
    printf 'xwayland disable\noutput HEADLESS-1 mode 1920x1080\n' >"$dir/sway.config"
    chmod 644 "$dir/sway.config"
    [ "$(id -u)" -ne 0 ] || chown nobody "$dir/runtime"
    exec_as_session_user env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$dir/sway.config" >"$dir/sway.log" 2>&1 &
    wayland_sway_pid=$!
    for _ in $(seq 100); do
        ls "$dir/runtime"/wayland-? >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "bench-saver: sway did not start (see $dir/sway.log)" >&2
    cat "$dir/sway.log" >&2
    exit 1
}

stop_bench_sway() {
    [ -z "$wayland_sway_pid" ] || stop "$wayland_sway_pid"
    wayland_sway_pid=
}

# Becomes `argv` in the bench's sway session, with NAME=VALUE words first as `env` takes them.
in_bench_sway() {
    local runtime=$work/wayland/runtime
    exec_as_session_user env -i PATH=/usr/bin:/bin HOME="$work/wayland" XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="$(basename "$(ls "$runtime"/wayland-? | head -1)")" \
        SWAYSOCK="$(ls "$runtime"/sway-ipc.* 2>/dev/null | head -1)" "$@"
}

# One run of the saver on `host` (x11 or wayland) with the registry values `values` (name=hex),
# given on the command line; appends "key cpu_ms fps" to $work/wayland-runs.
run_host_scene() {
    local host=$1 key=$2 values=$3
    local config="$work/wayland/config-$key" count="$work/wayland/swaps-$key"
    local options=()
    # shellcheck disable=SC2086 # $values is a list of name=hex words
    setting_options $values
    mkdir -p "$config"
    chmod -R a+rwX "$config"
    rm -f "$count"
    touch "$count" && chmod 666 "$count"
    local bin=$work/wayland/bin
    if [ "$host" = wayland ]; then
        in_bench_sway XDG_CONFIG_HOME="$config" LD_PRELOAD="$bin/$(basename "$probe")" \
            GLOWMITES_SWAP_COUNT="$count" "$bin/glowmites" -wayland "${options[@]}" \
            2>>"$work/saver.log" &
    else
        env -u XSCREENSAVER_WINDOW -u WAYLAND_DISPLAY DISPLAY="$display" XDG_CONFIG_HOME="$config" \
            LD_PRELOAD="$probe" GLOWMITES_SWAP_COUNT="$count" \
            "$saver" -root "${options[@]}" 2>>"$work/saver.log" &
    fi
    saver_pid=$!
    sleep "$warm_up"
    if [ ! -s "$count" ]; then
        echo "bench-saver: $host $key showed no frame (see the saver's messages below)" >&2
        cat "$work/saver.log" >&2
        exit 1
    fi
    local proc=/proc/$saver_pid t0 c0 s0 t1 c1 s1
    t0=$(now) c0=$(cpu_ticks "$proc/stat") s0=$(swaps "$count")
    sleep "$measured"
    t1=$(now) c1=$(cpu_ticks "$proc/stat") s1=$(swaps "$count")
    stop "$saver_pid"
    saver_pid=
    awk -v k="$key" -v t="$ticks" -v dt="$t0 $t1" -v c="$c0 $c1" -v s="$s0 $s1" 'BEGIN {
            split(dt, T, " "); split(c, C, " "); split(s, S, " ")
            frames = S[2] - S[1]; if (frames < 1) frames = 1
            printf "%s %.3f %.3f\n", k, (C[2] - C[1]) / t * 1000 / frames, frames / (T[2] - T[1])
        }' >>"$work/wayland-runs"
}

# The median of column $2 of the runs keyed $1.
host_median() {
    awk -v k="$1" -v c="$2" '$1 == k { print $c }' "$work/wayland-runs" | sort -g |
        awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_wayland_beside_x11() {
    start_bench_sway
    : >"$work/wayland-runs"
    local round scene name values host
    local -a host_scenes=("defaults|" "60 fps setting|fps=3c")
    for round in $(seq "$rounds"); do
        for scene in "${!host_scenes[@]}"; do
            IFS='|' read -r name values <<<"${host_scenes[$scene]}"
            for host in x11 wayland; do
                echo "Round $round of $rounds: $host host, $name..." >&2
                run_host_scene "$host" "$host-$scene" "$values"
            done
        done
    done
    stop_bench_sway

    echo
    echo "The Wayland host (headless sway, pixman, 1920x1080, glowmites -wayland) beside the X11"
    echo "host (Xvfb 1920x1080x24, glowmites -root); medians of $rounds interleaved rounds."
    echo
    echo "| run | X11 CPU per frame, ms | Wayland CPU per frame, ms | X11 frames per s | Wayland frames per s |"
    echo "|---|---|---|---|---|"
    for scene in "${!host_scenes[@]}"; do
        printf '| %s | %.1f | %.1f | %.1f | %.1f |\n' "${host_scenes[$scene]%%|*}" \
            "$(host_median "x11-$scene" 2)" "$(host_median "wayland-$scene" 2)" \
            "$(host_median "x11-$scene" 3)" "$(host_median "wayland-$scene" 3)"
    done
    local cpu_ratio cpu60_ratio fps_ratio
    cpu_ratio=$(ratio "$(host_median wayland-0 2)" "$(host_median x11-0 2)")
    cpu60_ratio=$(ratio "$(host_median wayland-1 2)" "$(host_median x11-1 2)")
    fps_ratio=$(ratio "$(host_median wayland-1 3)" "$(host_median x11-1 3)")
    echo
    echo "| Target | Measured | Goal | Met |"
    echo "|---|---|---|---|"
    echo "| Wayland ÷ X11 CPU per frame, defaults | $cpu_ratio | ≤ 1.05 | $(holds "$cpu_ratio" 'x <= 1.05') |"
    echo "| Wayland ÷ X11 CPU per frame, 60 fps setting | $cpu60_ratio | ≤ 1.05 | $(holds "$cpu60_ratio" 'x <= 1.05') |"
    echo "| Wayland ÷ X11 frames shown, 60 fps setting | $fps_ratio | ≥ 1 | $(holds "$fps_ratio" 'x >= 1') |"
}
