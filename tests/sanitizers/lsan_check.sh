#!/usr/bin/env bash
# Runs tests of the linux-asan build with leak detection on and WITHOUT the
# system-library suppressions, with full stack unwinding (the desktop
# libraries have no frame pointers), and fails when a leak is ours: a frame
# of our sources (src/ or tests/) is reached from the allocation through
# nothing but the allocator and GLib's allocation functions (g_malloc,
# g_strdup, g_object_new ...). A leak that a desktop library (GTK, GDK,
# pango, fontconfig, D-Bus, WebKit ...) allocated for its own caches, even
# when our code called it, is what the suppressions may hide.
#   tests/sanitizers/lsan_check.sh [build-dir] [ctest -R regex]
# Needs DISPLAY for the GTK tests.
set -euo pipefail
build=${1:-build/linux-asan}
regex=${2:-.}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The tests' property puts the suppressions in front of LSAN_OPTIONS; a later
# empty "suppressions=" wins.
ASAN_OPTIONS="fast_unwind_on_malloc=0:malloc_context_size=64" \
LSAN_OPTIONS="detect_leaks=1:use_tls=0:suppressions=" \
  ctest --test-dir "$build" -R "$regex" --output-on-failure >"$log" 2>&1 || true
python3 - "$log" <<'PY'
import re, sys
text = "\n" + open(sys.argv[1], errors="replace").read()
reports = re.split(r"\n(?=(?:Direct|Indirect) leak of )", text)[1:]
ours_re = re.compile(r" \.\./\.\./(src|tests)/")
# Frames that only pass the allocation on: the sanitizer's allocator,
# operator new, and GLib's and GObject's allocation functions (their
# unnamed internals included); any other named library function owns it.
alloc_fns = re.compile(r" in (g_malloc\w*|g_realloc\w*|g_try_\w*|g_new\w*|g_strdup\w*|g_strndup|"
                       r"g_strconcat|g_memdup\w*|g_slice_\w+|g_object_new\w*|g_type_create_instance|"
                       r"g_string_\w+|operator new\S*|__interceptor_\w+) ")
glib_unnamed = re.compile(r"#\d+ 0x[0-9a-f]+  \(\S*lib(glib|gobject)-2\.0\.so")


def passing(frame):
    return bool(alloc_fns.search(frame) or glib_unnamed.search(frame) or "libsanitizer" in frame)


ours = []
for r in reports:
    frames = [l for l in r.splitlines() if re.match(r"\s+#\d+ ", l)]
    for f in frames:
        if ours_re.search(f):
            ours.append(r.split("\n\n")[0])
            break
        if not passing(f):
            break
print("leak reports without suppressions: %d" % len(reports))
if ours:
    print("leaks of our code (%d):" % len(ours))
    print("\n\n".join(ours[:20]))
    sys.exit(1)
print("none of them is a leak of our code")
PY
