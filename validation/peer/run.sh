#!/bin/sh
# The peer comparison of the bulk block: the GetDP cases and the sc3d cases of
# docs/validation-peer.md, three queues at once (two peer, one sc3d), into WORK/fe and WORK/sc.
# usage: validation/peer/run.sh WORK [SC3D]   (SC3D defaults to build/sc3d)
# Slow: hours (a peer case takes 8 to 60 min of one core); cases already done
# are skipped, so a stopped run resumes.
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=${1:?usage: run.sh WORK [SC3D]}
SC3D=$(realpath "${2:-build/sc3d}")
"$HERE/setup.sh"
mkdir -p "$WORK/fe" "$WORK/sc" "$WORK/bar"
cd "$WORK"
PY=/usr/bin/python3
B1=0.003532; B2=0.007065; B3=0.02355    # 0.15, 0.3 and 1 Bp

peer() {   # BM MESH NS HALF
    tag=B$1_$2_ns$3$( [ "$4" = 1 ] && echo _h )
    $PY "$HERE/peer_case.py" "fe/$tag" "$1" "$2" "$3" "$4"
}
sc() {     # BM NCX NCY NCZ NS TOLJ SYMM
    $PY "$HERE/sc3d_case.py" "$SC3D" "sc/B$1_$2x$3x$4_ns$5_t$6_s$7" "$@"
}

bar() {    # BM MESH NS: the peer on the exact long bar (minutes)
    $PY "$HERE/bar_case.py" "bar/B$1_$2_ns$3_h" "$1" "$2" "$3" 1
}

{   # the peer on the long bar first: its own error on the block's cells and steps
    for B in $B3 $B2; do for M in M2 M3; do for N in 50 100 200; do bar $B $M $N; done; done; done
    bar $B3 M1 50; bar $B3 M1 100; bar $B3 M1 200
} > bar.log 2>&1
{   # peer: half periods (doubled), ns 50 on three meshes; the time step on M2
    peer $B1 M1 50 1; peer $B2 M1 50 1; peer $B3 M1 50 1
    peer $B1 M2 50 1; peer $B2 M2 50 1; peer $B3 M2 50 1
    peer $B1 M3 50 1; peer $B2 M3 50 1; peer $B3 M3 50 1
} > fe.log 2>&1 &
{   # the second core: the time step on M2
    peer $B1 M1 100 1; peer $B1 M2 100 1; peer $B2 M2 100 1; peer $B3 M2 100 1
} > fe2.log 2>&1 &
{   # sc3d: the template's settings, then grid, time step and tolerance
    for B in $B1 $B2 $B3; do sc $B 12 12 4 20 1e-3 1; done
    for B in $B1 $B2 $B3; do sc $B 25 15 9 40 1e-5 2; sc $B 15 9 7 40 1e-5 2; done
    sc $B1 25 15 9 80 1e-5 2; sc $B2 25 15 9 80 1e-5 2; sc $B3 25 15 9 80 1e-5 2
    sc $B1 35 21 13 40 1e-5 2; sc $B2 35 21 13 40 1e-5 2; sc $B1 25 15 9 40 1e-6 2
    # the default method's own tolerance (0: "auto")
    for B in $B1 $B2 $B3; do sc $B 25 15 9 40 0 2; done; sc $B1 35 21 13 40 0 2
} > sc.log 2>&1 &
wait
$PY "$HERE/tables.py" .
