#!/usr/bin/env bash
# The built program opened with an archive as the file manager opens it
# (`loomia --background ARCHIVE`, offscreen, private home and XDG folders),
# as root and as a normal user: archives whose hard link to their own
# symbolic link would make the system TAR change a file outside (tar,
# tar.gz, tar.zst, cpio, cpgz) leave that file as it was (mode, contents,
# time), and the job fails saying why.
# Usage: link_through_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
# Both users must reach the work folder.
work=$(mktemp -d /tmp/loomia-link-through.XXXXXX)
chmod 0755 "$work"
pids=()
source "$(dirname "$0")/program_steps.sh"

prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/loomia"
cp "$build/app/loomia" "$prefix/bin/loomia"
cp -a "$build/resources" "$prefix/share/loomia/Resources"
loomia="$prefix/bin/loomia"
export QT_QPA_PLATFORM=offscreen

# The archives, made as the issue describes them: python3's tarfile for the
# TAR, two newc records sharing one inode for the cpio.
make_archives() { # folder victim
    /usr/bin/python3 - "$1" "$2" <<'PY'
import io, os, subprocess, sys, tarfile
folder, victim = sys.argv[1], sys.argv[2]
with tarfile.open(os.path.join(folder, "a.tar"), "w", format=tarfile.PAX_FORMAT) as tar:
    link = tarfile.TarInfo("f"); link.type = tarfile.SYMTYPE; link.linkname = victim
    tar.addfile(link)
    hard = tarfile.TarInfo("h"); hard.type = tarfile.LNKTYPE; hard.linkname = "f"
    hard.mode = 0o644; hard.size = 2; hard.pax_headers = {"size": "2"}
    tar.addfile(hard, io.BytesIO(b"x\n"))
def record(name, mode, data):
    name = name.encode() + b"\0"
    fields = [7, mode, 0, 0, 2, 0, len(data), 0, 0, 0, 0, len(name), 0]
    out = b"070701" + b"".join(b"%08X" % v for v in fields) + name
    out += b"\0" * (-len(out) % 4) + data
    return out + b"\0" * (-len(out) % 4)
cpio = record("f", 0o120777, victim.encode()) + record("h", 0o100644, b"x\n")
trailer = b"070701" + b"".join(b"%08X" % v for v in [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 11, 0]) + b"TRAILER!!!\0"
cpio += trailer + b"\0" * (-len(trailer) % 4)
cpio += b"\0" * (-len(cpio) % 512)
open(os.path.join(folder, "a.cpio"), "wb").write(cpio)
for plain, packed, tool in [("a.tar", "a.tar.gz", "gzip"), ("a.cpio", "a.cpgz", "gzip"), ("a.tar", "a.tar.zst", "zstd")]:
    with open(os.path.join(folder, packed), "wb") as out:
        subprocess.run([tool, "-c", os.path.join(folder, plain)], stdout=out, check=True)
PY
}

state() { stat -c '%a %U %Y %s' "$1"; cat "$1"; }

# run_as USER: every kind opened with the program by USER ("" for root).
run_as() {
    local user=$1 as=()
    [ -n "$user" ] && as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
    local home="$work/${user:-root}"
    mkdir -p "$home" && chmod 0777 "$home"
    "${as[@]}" mkdir -p "$home/outside" "$home/archives"
    "${as[@]}" sh -c "echo geheim >'$home/outside/key' && chmod 0600 '$home/outside/key' && touch -d 2001-01-01 '$home/outside/key'"
    "${as[@]}" /usr/bin/env bash -c "$(declare -f make_archives); make_archives '$home/archives' '$home/outside/key'"
    local before
    before=$(state "$home/outside/key")
    for kind in tar tar.gz tar.zst cpio cpgz; do
        local session="$home/session-$kind"
        "${as[@]}" /usr/bin/env bash -c "source '$(dirname "$0")/private_session.sh'; private_session '$session' <<CONF
language=de
unpackDestinationPath=$home/out
closeAfterUnpacking=true
showMenuBar=false
CONF
mkdir -p '$home/out'"
        local log="$session/data/app.vantly.loomia/Last-Protokoll.txt"
        "${as[@]}" env HOME="$session/home" XDG_CONFIG_HOME="$session/config" XDG_DATA_HOME="$session/data" \
            XDG_CACHE_HOME="$session/cache" XDG_RUNTIME_DIR="$session/run" TMPDIR="$session/tmp" \
            "$loomia" --background "$home/archives/a.$kind" >"$work/${user:-root}-$kind.log" 2>&1 &
        local app=$!
        pids+=("$app")
        wait_for 60 grep -q "außerhalb des Zielordners" "$log" 2>/dev/null ||
            fail "${user:-root} $kind: the job did not fail as it should"
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        [ "$(state "$home/outside/key")" = "$before" ] ||
            fail "${user:-root} $kind: the file outside changed: $(state "$home/outside/key")"
        if find "$home/out" -mindepth 1 | grep -q .; then fail "${user:-root} $kind: something stayed in the destination"; fi
    done
}

run_as ""
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    run_as nobody
fi
echo "link-through archives opened with the program: OK"
