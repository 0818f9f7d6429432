# The steps the scripts that cross-build a library for MinGW-w64 from Debian's source package share.
# Sourced, not run (. scripts/mingw-library.sh), by a script that sets TRIPLE (x86_64-w64-mingw32),
# SYSROOT (/usr/$TRIPLE) and CC_BIN (the cross C compiler).
#
#   debian_source NAME PACKAGE UPSTREAM WORK
# fetches and unpacks a Debian source package with its patches applied, through a private apt set-up.
# NAME starts every line said; PACKAGE is the source package (libpng1.6); UPSTREAM the upstream version
# wanted (1.6.39), taken from the newest Debian version of it that downloads; WORK the folder the apt
# set-up, the download and the source go into. Sets SRC (the unpacked source), DEBIAN_VERSION and
# PATCHES (how many Debian patches were applied).
#   cross_configure NAME SOURCE BUILD LOG [CMAKE ARGUMENTS...]
# configures a CMake project for the cross-build, its compiler settings given here rather than via
# the project's toolchain file, so these scripts stand alone.
#   cross_build BUILD LOG [CMAKE --build ARGUMENTS...]
# builds it, quiet on success.
#   install_staged STAGE PREFIX LIBRARY SYMBOL [FILE...]
# checks what a build staged in STAGE (lib/LIBRARY and each FILE are there, and LIBRARY defines
# SYMBOL: built for the target), then installs its include/ and lib/LIBRARY into PREFIX, the library
# last and by rename, so an interrupted copy is never taken as done.
# Each ends the script with status 1 on any failure, the reason said.

debian_source() {
  local name=$1 package=$2 upstream=$3 work=$4
  local aptdir=$work/apt
  mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/empty" "$work/download"

  # A private apt setup: the machine's /etc/apt and /var/lib/apt stay untouched.
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || { echo "error: $keyring missing (install debian-archive-keyring)" >&2; exit 1; }
  cat >"$aptdir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  # The machine's apt.conf.d is still read (it may hold the proxy); drop its update
  # hooks so that our private update does not trigger packagekit/appstream refreshes.
  cat >"$aptdir/apt.conf" <<'EOF'
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
EOF
  local apt_opts=(
    -c "$aptdir/apt.conf"
    -o Dir::Etc::SourceList="$aptdir/sources.list"
    -o Dir::Etc::SourceParts="$aptdir/empty"
    -o Dir::State::Lists="$aptdir/lists"
    -o Dir::Cache="$aptdir/cache"
    # The _apt sandbox user cannot write into a caller's build tree; downloads are still hash-checked.
    -o APT::Sandbox::User="$(id -un)"
  )

  echo "$name: updating private source index in $aptdir"
  if ! apt-get -qq "${apt_opts[@]}" update >"$aptdir/update.log" 2>&1; then
    cat "$aptdir/update.log" >&2; exit 1
  fi
  grep -E '^(W|E):' "$aptdir/update.log" >&2 || true

  # Newest first; a mirror may list a version whose files it does not carry yet, so fall back.
  local versions
  mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
    sort -u | sort -r -V)
  [ ${#versions[@]} -gt 0 ] || { echo "error: no $package source package found" >&2; exit 1; }

  local dsc="" v
  for v in "${versions[@]}"; do
    case $v in "$upstream"[+-]*) ;; *) continue ;; esac
    if (cd "$work/download" && apt-get -qq "${apt_opts[@]}" source --download-only "$package=$v") \
        >"$aptdir/source.log" 2>&1; then
      dsc=$work/download/${package}_${v#*:}.dsc
      break
    fi
    echo "$name: source $v not downloadable ($(grep -m1 -o '[0-9]\{3\} [A-Za-z ]*' "$aptdir/source.log" || echo failed)), trying an older one" >&2
  done
  if [ -z "$dsc" ] || [ ! -f "$dsc" ]; then
    cat "$aptdir/source.log" >&2
    echo "error: could not download $package $upstream source" >&2; exit 1
  fi

  # dpkg-source (not plain tar) so that Debian's quilt patches get applied.
  SRC=$work/source
  rm -rf "$SRC"
  dpkg-source -q -x "$dsc" "$SRC" >"$aptdir/unpack.log" 2>&1 || { cat "$aptdir/unpack.log" >&2; exit 1; }

  # Every patch listed in debian/patches/series must be recorded as applied (a package may have none:
  # libogg's, for one).
  local want="" have
  if [ -f "$SRC/debian/patches/series" ]; then
    want=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e 's/[[:space:]].*//' "$SRC/debian/patches/series" | sort)
  elif [ -d "$SRC/debian/patches" ]; then
    echo "error: no debian/patches/series in $SRC" >&2; exit 1
  fi
  have=$(sort "$SRC/.pc/applied-patches" 2>/dev/null || true)
  if [ "$want" != "$have" ]; then
    echo "error: Debian patches are not all applied in $SRC" >&2; exit 1
  fi
  DEBIAN_VERSION=$(basename "$dsc" .dsc)
  DEBIAN_VERSION=${DEBIAN_VERSION#"${package}"_}
  PATCHES=$([ -n "$want" ] && echo "$want" | wc -l || echo 0)
}

cross_configure() {
  local name=$1 source=$2 build=$3 log=$4
  shift 4
  rm -rf "$build"
  echo "$name: configuring and building"
  if ! cmake -S "$source" -B "$build" -G "Unix Makefiles" --no-warn-unused-cli \
      -DCMAKE_SYSTEM_NAME=Windows \
      -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
      -DCMAKE_C_COMPILER="$CC_BIN" \
      -DCMAKE_RC_COMPILER="$TRIPLE-windres" \
      -DCMAKE_FIND_ROOT_PATH="$SYSROOT" \
      -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
      -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
      -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
      -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
      -DCMAKE_BUILD_TYPE=Release \
      "$@" >"$log" 2>&1; then
    cat "$log" >&2; exit 1
  fi
}

cross_build() {
  local build=$1 log=$2
  shift 2
  # On failure the errors (or the whole log if none match).
  if ! cmake --build "$build" "$@" --parallel "$(nproc 2>/dev/null || echo 2)" >"$log" 2>&1; then
    grep -E -B2 -A6 'error|Error' "$log" >&2 || cat "$log" >&2; exit 1
  fi
}

install_staged() {
  local stage=$1 prefix=$2 library=$3 symbol=$4 f syms
  shift 4
  for f in "lib/$library" "$@"; do
    [ -f "$stage/$f" ] || { echo "error: $f was not installed" >&2; exit 1; }
  done
  # Not piped into grep -q: an early exit would SIGPIPE nm and fail the pipeline.
  syms=$("$TRIPLE-nm" -g "$stage/lib/$library" 2>/dev/null)
  grep " T $symbol\$" <<<"$syms" >/dev/null ||
    { echo "error: $library lacks $symbol (wrong target?)" >&2; exit 1; }
  mkdir -p "$prefix/lib" "$prefix/include"
  cp -R "$stage/include/." "$prefix/include/"
  cp "$stage/lib/$library" "$prefix/lib/$library.tmp"
  mv -f "$prefix/lib/$library.tmp" "$prefix/lib/$library"
}
