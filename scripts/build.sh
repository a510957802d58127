#!/usr/bin/env bash
# Configures (once) and builds the project through the CMake presets: the dev
# preset into build/, the ci preset (warnings are errors) into build-ci/ under
# CI (set, and not 0 or false), or LOGO_BUILD_DIR. Called by the other scripts;
# logs in the build folder's logs/.
# Usage: scripts/build.sh [TARGET...]   (default: every target)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/options.sh"
logo_words_only "$@"
source "$here/lib/signals.sh"
logo_supervise "$@"
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
# Configuring needs the program's and the capture tool's libraries, whichever
# script asked for the build; the optional parts check their own packages.
"$here/deps.sh" build capture
logo_use_preset
logo_configure build
logo_build build "$@"
