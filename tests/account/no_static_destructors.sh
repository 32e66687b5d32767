#!/bin/sh
# Lists the object files of the client's libraries (under $1) that register a
# static destructor (__cxa_atexit with glibc, atexit with mingw-w64); fails
# when any does, apart from the settings store. A process-wide object with a
# destructor would run it at exit under a worker that still uses it.
# Usage: no_static_destructors.sh <build>/src [nm]
set -eu
dir=$1
nm=${2:-nm}
libs=$(find "$dir" -name 'lib*.a' | sort)
[ -n "$libs" ] || { echo "no libraries under $dir"; exit 1; }
found=$(for lib in $libs; do "$nm" -A "$lib" 2>/dev/null; done |
        grep -E ' U _?_?(cxa_)?atexit$' | cut -d: -f1,2 |
        grep -vE ':settings_instance\.cpp\.o(bj)?$' || true)
if [ -n "$found" ]; then
  echo "objects with static destructors (make them 'static T& x = *new T;'):"
  echo "$found"
  exit 1
fi
echo "checked: $(echo $libs | wc -w) libraries"
