#!/usr/bin/env bash
# Configures (once) and builds the project through the CMake presets: the dev
# preset into build/, the ci preset (warnings are errors) into build-ci/ when CI
# is set, or LOGO_BUILD_DIR. Arguments name the targets to build (default: all).
# Called by the other scripts; logs in the build folder's logs/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/logged.sh"
source "$here/lib/presets.sh"
# Configuring needs the program's and the capture tool's libraries, whichever
# script asked for the build; the optional parts check their own packages.
"$here/deps.sh" build capture
logo_use_preset
logo_configure build
logo_build build "$@"
