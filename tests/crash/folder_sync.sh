#!/usr/bin/env bash
# A settings write flushes the new file before the rename and the folder
# after it, so a power cut cannot lose a file written for the first time.
# Traced with strace: usage folder_sync.sh PATH-TO-twofold-settings-crash
# Exits 77 (skipped) where strace is missing or tracing is not allowed.
set -euo pipefail
prog="$1"
if ! command -v strace >/dev/null; then
    echo "folder_sync: SKIPPED: strace is not installed (CI installs it)"
    exit 77
fi
# LeakSanitizer cannot run under ptrace; a sanitizer build traces without it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
if ! strace -f -o "$dir.trace" -e trace=openat,fsync,rename,renameat,renameat2 "$prog" write "$dir/data" 2>/dev/null; then
    if ! strace -o /dev/null true 2>/dev/null; then
        echo "folder_sync: SKIPPED: this machine does not allow tracing (ptrace)"
        exit 77
    fi
    echo "folder_sync: FAILED: the traced write failed"
    exit 1
fi
trap 'rm -rf "$dir" "$dir.trace"' EXIT
# The temporary file's descriptor is flushed before the rename; after the
# rename onto data/top.ini, the folder is opened and that descriptor flushed.
awk -v folder="$dir/data" '
    /openat\(.*\.tmp[0-9]+-[0-9]+"/ { split($0, r, "= "); tmpfd = r[2] + 0 }
    /fsync\(/ { match($0, /fsync\([0-9]+/); fd = substr($0, RSTART + 6, RLENGTH - 6) + 0
               if (fd == tmpfd && !renamed) tmp_synced = 1
               if (renamed && fd == dirfd) dir_synced = 1 }
    /rename.*top\.ini"\) = 0/ { renamed = 1 }
    /O_DIRECTORY/ && renamed && index($0, "\"" folder "\"") { split($0, r, "= "); dirfd = r[2] + 0 }
    END {
        if (!tmp_synced) { print "folder_sync: FAILED: the new file was not flushed before the rename"; exit 1 }
        if (!renamed) { print "folder_sync: FAILED: no rename onto top.ini"; exit 1 }
        if (!dir_synced) { print "folder_sync: FAILED: the folder was not flushed after the rename"; exit 1 }
        print "folder_sync: the new file is flushed, renamed, and its folder flushed"
    }' "$dir.trace"
