# Sourced by the program tests.  private_session ROOT: a private desktop
# session under ROOT (home, XDG folders, runtime folder, temporary folder),
# exported to this shell, whose Loomia settings are the lines read from
# standard input (without the "[General]" heading).
private_session() {
    local root=$1
    export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache"
    export XDG_RUNTIME_DIR="$root/run" TMPDIR="$root/tmp"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Loomia" "$XDG_DATA_HOME" "$TMPDIR"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    {
        echo "[General]"
        cat
    } >"$XDG_CONFIG_HOME/Loomia/Loomia.conf"
}
