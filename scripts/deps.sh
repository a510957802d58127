#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages/<group>.txt for each
# group named on the command line, and only those that are missing, so that a
# second call costs a few dpkg queries. Uses sudo when not run as root.
# Usage: scripts/deps.sh GROUP...   (the groups: the names in scripts/packages/)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_words_only "$@"
[ $# -gt 0 ] || logo_refuse "names no package group (the groups: $(cd "$here/packages" && ls *.txt | sed 's/\.txt$//' | tr '\n' ' ' | sed 's/ $//'))"
source "$here/lib/logged.sh"

wanted=()
for group in "$@"; do
    list="$here/packages/$group.txt"
    [ -f "$list" ] || { echo "deps: no package list $list" >&2; exit 2; }
    while read -r name _; do
        case "$name" in ''|'#'*) continue ;; esac
        # Lists share packages; each is asked for and named once.
        case " ${wanted[*]} " in *" $name "*) continue ;; esac
        wanted+=("$name")
    done < "$list"
done

missing=()
for name in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may hold the dpkg lock (an unattended upgrade, a second
# script): wait for it rather than fail.
lock=(-o DPkg::Lock::Timeout=600)
# Quiet on success; on failure the last lines of apt-get's log, which is kept.
log=$(mktemp "${TMPDIR:-/tmp}/logo-deps.XXXXXX.log")
logged_quiet=1
logged_step deps "$log" "apt-get update" "${sudo[@]}" apt-get "${lock[@]}" update -qq
logged_step deps "$log" "installing ${missing[*]}" \
    "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
rm -f "$log"
