#!/usr/bin/env bash
# Prints the Debian mirror this machine's APT uses, for the scripts that fetch
# from Debian themselves (tools/debian13-suite.sh, tools/idna_tables.py): a
# machine that must go through its own mirror (a company's, a local cache)
# then fetches there too. $TARNWICKET_DEBIAN_MIRROR, when set, wins.
#
# The mirror is the first enabled "deb" source, in APT's own order (the
# deb822 files of sources.list.d, then sources.list, then its .list files),
# that carries a release's main archive: the component "main", a suite with
# no "-security", "-updates" or "-backports" part, and no key but Debian's
# archive keyring (a third party's archive has a key of its own).
#
# Usage: tools/debian-mirror.sh [APT_ETC_DIR]   (default /etc/apt)
set -euo pipefail

if [[ -n "${TARNWICKET_DEBIAN_MIRROR:-}" ]]; then
  echo "$TARNWICKET_DEBIAN_MIRROR"
  exit 0
fi
etc=${1:-/etc/apt}

shopt -s nullglob
files=()
for file in "$etc"/sources.list.d/*.sources "$etc"/sources.list "$etc"/sources.list.d/*.list; do
  [[ -f "$file" && -r "$file" ]] && files+=("$file")
done
mirror=$(awk '
  function main_archive(suites, components, signed_by,    n, i, s, has_main, plain) {
    n = split(components, s, " ")
    for (i = 1; i <= n; i++) if (s[i] == "main") has_main = 1
    n = split(suites, s, " ")
    for (i = 1; i <= n; i++) if (s[i] !~ /-/ && s[i] !~ /\//) plain = 1
    return has_main && plain && (signed_by == "" || signed_by ~ /debian-archive-keyring/)
  }
  function found(uris,    s) {
    split(uris, s, " ")
    sub(/\/+$/, "", s[1])
    print s[1]
    done = 1
    exit
  }
  # A deb822 paragraph, when it ends.
  function paragraph() {
    if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no" && main_archive(suites, components, signed_by))
      found(uris)
    types = uris = suites = components = signed_by = enabled = ""
  }
  FNR == 1 { if (deb822) paragraph(); deb822 = FILENAME ~ /\.sources$/ }
  /^[ \t]*#/ { next }
  deb822 && /^[ \t]*$/ { paragraph(); next }
  deb822 {
    field = tolower($0); sub(/:.*/, "", field)
    value = $0; sub(/^[^:]*:[ \t]*/, "", value)
    if (field == "types") types = value
    else if (field == "uris") uris = value
    else if (field == "suites") suites = value
    else if (field == "components") components = value
    else if (field == "signed-by") signed_by = value
    else if (field == "enabled") enabled = value
    next
  }
  # A one-line entry: deb [options] uri suite component...
  $1 == "deb" {
    line = $0; options = ""
    if (match(line, /\[[^]]*\]/)) { options = substr(line, RSTART, RLENGTH); line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH) }
    n = split(line, f, " ")
    if (n < 4) next
    key = ""
    if (match(options, /signed-by=[^] ]*/)) key = substr(options, RSTART + 10, RLENGTH - 10)
    components = ""
    for (i = 4; i <= n; i++) components = components " " f[i]
    if (main_archive(f[3], components, key)) found(f[2])
  }
  END { if (deb822 && !done) paragraph() }
' "${files[@]}" /dev/null)

if [[ -z "$mirror" ]]; then
  echo "no Debian mirror found in $etc/sources.list or $etc/sources.list.d/; set TARNWICKET_DEBIAN_MIRROR" >&2
  exit 1
fi
echo "$mirror"
