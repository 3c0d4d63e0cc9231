#!/bin/sh
# Installs the finite-element peer (GetDP and Gmsh, Debian packages) used only by the
# validation runs in this folder, through the project's scripts/setup.sh. Never called by
# the build, the tests or CI.
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
exec bash "$HERE/../../scripts/setup.sh" getdp gmsh
