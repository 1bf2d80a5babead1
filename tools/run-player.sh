#!/usr/bin/env bash
# Builds the player and runs it on its built-in defaults: the demo publisher's
# hosts, answered by the test publisher server on loopback inside the network
# sandbox (tools/netbox.sh), with the sample course in the library.
#   TARSILO_PROFILE   the player's data home (default: <build>/demo-profile)
# Without a DISPLAY the player runs on a virtual X server.
set -euo pipefail
# shellcheck source=tools/build.sh
source "$(dirname "$0")/build.sh" tarsilo velo tarsilo-server tarsilo-seed

publisher=$build/demo-publisher
echo "Making the sample course (first run only, a few minutes)..." >&2
bash tools/demo/make-demo.sh --velo "$build/tools/velo/velo" "$publisher" >&2
# shellcheck disable=SC1091
source "$publisher/course.env"

export XDG_DATA_HOME=${TARSILO_PROFILE:-$build/demo-profile}
mkdir -p "$XDG_DATA_HOME"
"$build/tools/demo/tarsilo-seed" "$XDG_DATA_HOME/Tarsilo" "$LID" "$CID" "$XDG_DATA_HOME/courses/sample"
site=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^TARSILO_SITE_HOST:STRING=//p')
cat >&2 <<EOT
The sample course is in the library: click its row, then a video of the list.
Its course link, for trying the "+" (Add Course) dialog in another profile:
  https://${site:-www.tarsilo.test}/$LID/$CID
EOT

if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting the player on a virtual X server (Xvfb)." >&2
    # shellcheck source=tools/services.sh
    source tools/services.sh start
fi
export NETBOX_PUBLISHER=$publisher
export TARSILO_SERVER=$build/tools/server/tarsilo-server
exec tools/netbox.sh "$build/app/tarsilo" "$@"
