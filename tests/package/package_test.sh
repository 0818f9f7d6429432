#!/usr/bin/env bash
# The release packages as a user gets them: scripts/package.sh makes both, each is unpacked into a
# fresh folder away from the builds, and the programs run from there: the tarball's command natively
# (its version, its manual page, a conversion), the zip's command under Wine (a conversion). The
# tarball's command needs no shared library but zlib and the C and C++ runtimes, and no newer glibc
# than its README states; the zip's two programs import nothing but Windows' own libraries.
#   tests/package/package_test.sh
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/lib.sh"

bash "$root/scripts/package.sh" >/dev/null || { echo "FAIL: package.sh"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-package/CMakeCache.txt")
zip=$root/dist/vessaryn-converter-$version-win64.zip
tarball=$root/dist/vessaryn-converter-$version-linux-x86_64.tar.gz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build-package/bin/make-disc" --sample pictures "$work/TEX.CVM" || { echo "FAIL: make-disc"; exit 1; }
pictures="FONT000 FONT001 ICONS000 ICONS001 ICONS002 MENU000 MENU001 MENU002 SKY TITLE"
want_png="$(for n in $pictures; do printf '%s.PNG ' "$n"; done)vessaryn-files.json"

# contents FOLDER NAME...: the folder holds exactly these names
contents() {
  local folder=$1; shift
  local got want
  got=$(cd "$folder" && ls -A | LC_ALL=C sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$(basename "$folder"): $got, expected $want"
}

# The tarball.
mkdir "$work/linux"
tar -C "$work/linux" -xzf "$tarball" || fail "tar cannot unpack $tarball"
linux=$work/linux/vessaryn-converter-$version-linux-x86_64
contents "$linux" LICENSE README flac.txt libogg.txt libpng.txt libvorbis.txt zlib.txt vessaryn-convert vessaryn-convert.1
[ "$("$linux/vessaryn-convert" --version)" = "vessaryn-convert $version" ] || fail "the tarball's --version"
# What the loader has to find: the runtimes and zlib, nothing else (libpng and libFLAC are linked in).
needed=$(ldd "$linux/vessaryn-convert" | awk '{print $1}' | sed 's/\.so\..*//' | LC_ALL=C sort | tr '\n' ' ')
[ "$needed" = "/lib64/ld-linux-x86-64 libc libgcc_s libm libstdc++ libz linux-vdso " ] ||
  fail "the tarball's command needs: $needed"
# The newest glibc symbol version it asks for is the oldest glibc it runs on, as its README says.
glibc=$(objdump -T "$linux/vessaryn-convert" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
glibcxx=$(objdump -T "$linux/vessaryn-convert" | grep -o 'GLIBCXX_[0-9.]*' | sort -uV | tail -n1)
grep -q "glibc $glibc or later" "$linux/README" || fail "the README does not say the command needs glibc $glibc"
grep -q "$glibcxx)" "$linux/README" || fail "the README does not say the command needs $glibcxx"
warnings=$(MANWIDTH=80 man --warnings -l "$linux/vessaryn-convert.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page: $warnings"
for word in all pictures sounds view list raw --output --format --background --quiet --version --only --folders \
  --loops --audio --loop-count --fade --fade-delay --play-to-end --loop-parts --json "^ +5 "; do
  MANWIDTH=80 man -l "$linux/vessaryn-convert.1" 2>/dev/null | grep -qE -- "$word" || fail "the manual page lacks $word"
done
(cd "$work" && "$linux/vessaryn-convert" pictures --quiet --format png --output "$work/linux-out" TEX.CVM) \
  || fail "the tarball's command converting"
contents "$work/linux-out" $want_png

# The zip, under Wine, in a folder of its own.
mkdir "$work/windows"
unzip -q "$zip" -d "$work/windows" || fail "unzip cannot unpack $zip"
windows=$work/windows/vessaryn-converter-$version-win64
contents "$windows" LICENSE.txt README.txt flac.txt libogg.txt libpng.txt libvorbis.txt zlib.txt VessarynConverter.exe vessaryn-convert.exe
grep -q $'\r$' "$windows/README.txt" || fail "README.txt has no CRLF line ends"
for exe in VessarynConverter.exe vessaryn-convert.exe; do
  foreign=$(x86_64-w64-mingw32-objdump -p "$windows/$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' \
    | grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|comdlg32\.dll|comctl32\.dll|shell32\.dll|ole32\.dll|msvcrt\.dll|advapi32\.dll|api-ms-win-crt-[a-z0-9-]+\.dll')
  [ -z "$foreign" ] || fail "$exe needs libraries Windows lacks: $foreign"
done
(cd "$work" && bash "$root/scripts/wine-run.sh" "$windows/vessaryn-convert.exe" pictures --quiet --format png \
  --output windows-out TEX.CVM) || fail "the zip's command converting under Wine"
contents "$work/windows-out" $want_png
cmp -s "$work/linux-out/TITLE.PNG" "$work/windows-out/TITLE.PNG" || fail "the two packages write different TITLE.PNG"
cmp -s "$work/linux-out/vessaryn-files.json" "$work/windows-out/vessaryn-files.json" ||
  fail "the two packages write different manifests"

finish "both packages unpack and convert"
