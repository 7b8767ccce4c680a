#!/usr/bin/env bash
# The program as installed, away from the source and build trees: `install` puts the build into
# a fresh prefix with `cmake --install`; `package` makes the Debian package with CPack, checks its
# fields and unpacks it. Either way the installed files are checked and the installed `lorvane`
# serves its page over HTTP and probes a movie.
#   install_test.sh install|package BUILD_DIR MEDIA_DIR
set -euo pipefail
mode=$1 build=$2 media=$3

# Outside the build tree, so that nothing there can stand in for a file the installation lacks.
work=$(mktemp -d "${TMPDIR:-/tmp}/lorvane-install.XXXXXX")
serve_pid=
cleanup() {
    [ -n "$serve_pid" ] && kill "$serve_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}

if [ "$mode" = install ]; then
    cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
    prefix=$work/prefix
else
    cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" ||
        { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    deb=$(ls "$work"/package/lorvane_*.deb)
    [ "$(dpkg-deb -f "$deb" Package)" = lorvane ] || fail "package name"
    depends=$(dpkg-deb -f "$deb" Depends)
    # dpkg-shlibdeps found the libraries the program links with.
    for library in libavcodec libqt6widgets6 libpoco libsqlite3 libsdl2 fonts-open-sans; do
        grep -q "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
    done
    dpkg-deb -x "$deb" "$work/root"
    prefix=$work/root/usr
fi

for file in bin/lorvane lib/lorvane/liblorvane-core.so lib/lorvane/liblorvane-commands.so \
    share/lorvane/NetworkFileManager/index.html share/lorvane/NetworkFileManager/Localizable.strings \
    share/applications/lorvane.desktop share/icons/hicolor/scalable/apps/lorvane.svg share/metainfo/org.lorvane.Lorvane.metainfo.xml; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
grep -q '^MimeType=.*video/x-matroska;.*audio/mpeg;' "$prefix/share/applications/lorvane.desktop" ||
    fail "the desktop entry names no media types"
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.lorvane.Lorvane.metainfo.xml" \
        > "$work/appstream.log" || { cat "$work/appstream.log" >&2; fail "AppStream metadata"; }
else
    xmllint --noout "$prefix/share/metainfo/org.lorvane.Lorvane.metainfo.xml"
fi

# The installed server, its first line (the address) read from a pipe as it is printed. The
# installed page is marked, so that a page served from anywhere else (the source tree) shows.
unset LORVANE_RESOURCES
echo "<!-- installed copy -->" >> "$prefix/share/lorvane/NetworkFileManager/index.html"
mkdir "$work/home"
mkfifo "$work/serve.out"
"$prefix/bin/lorvane" serve --http 0 --home "$work/home" > "$work/serve.out" 2> "$work/serve.err" &
serve_pid=$!
exec 3< "$work/serve.out"
read -r -t 120 -u 3 address || fail "no address from lorvane serve: $(cat "$work/serve.err")"
port=${address##*:}
curl -sf -o "$work/page.html" "http://127.0.0.1:$port/" -L || fail "the page is not served"
cmp "$work/page.html" "$prefix/share/lorvane/NetworkFileManager/index.html" ||
    fail "the page served is not the installed one"
curl -sf -o /dev/null "http://127.0.0.1:$port/app.js" || fail "the page's script is not served"
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "lorvane serve did not end cleanly"
serve_pid=

"$prefix/bin/lorvane" probe "$media/sync_clip.mkv" > "$work/probe.json"
python3 -c 'import json, sys
record = json.load(open(sys.argv[1]))
sys.exit(0 if record["opened"] and record["loaded"] and record["video"] else 1)' \
    "$work/probe.json" || fail "probe: $(cat "$work/probe.json")"
echo "installed ($mode) and ran from $prefix"
