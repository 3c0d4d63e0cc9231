#!/bin/sh
# Installs the finite-element peer (GetDP and Gmsh, Debian packages) used only by the
# validation runs in this folder. Never called by the build, the tests or CI.
set -e
if command -v getdp >/dev/null 2>&1 && command -v gmsh >/dev/null 2>&1; then
    exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends getdp gmsh
