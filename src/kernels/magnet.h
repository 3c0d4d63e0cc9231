// Field kernels of a cylindrical permanent magnet.
//
// The magnet (diameter Dmag, length Lmag, magnetisation Mr along its axis) is
// replaced by its surface current: nloops coaxial circular loops of radius
// Dmag/2, equally spaced over the length, each carrying Mr*Lmag/nloops. The
// closed-form loop fields use the complete elliptic integrals K(k), E(k).
//
// Geometry of one magnet: centre C = (x1, y1, z1), tilt alpha about the y
// axis, axis direction (-sin alpha, 0, cos alpha); alpha = 0 is the +z axis.
// Field point P = (x2, y2, z2). Outputs are in SI units (T, T*m).
//
// Every kernel returns finite values for every finite input: on the axis the
// potential is 0 (the loop term is 0 * infinity there, and the potential
// physically vanishes), and a loop whose modulus reaches 1 (a point on the
// wire, where K is infinite) is evaluated at the largest modulus below 1.
#pragma once

// Plain parameters of the magnet model, copied from the state object.
struct magnet_params {
    double Lmag = 0, Dmag = 0, nloops = 0;  // nloops: a whole number held as a real
    double Mr = 0;                          // magnetisation [A/m]
    double mu0 = 0, pi = 0;
    // Cell sizes: the half-cell guards near the axis and near a loop wire.
    double cx = 0, cy = 0, cz = 0;
};

// Complete elliptic integrals K(k), E(k) with the modulus clamped below 1
// (see above).
struct elliptic_integrals {
    double K = 0, E = 0;
};
elliptic_integrals magnet_ellint(double k);

// Turns GSL's aborting error handler off (process-wide): the loop fields
// clamp the modulus below 1 and skip the axis themselves, so a status GSL
// could still report becomes a returned value, never an abort mid-run.
// Called when a run sets up its magnet.
void magnet_errors_handled_by_caller();

// Vector potential of one magnet at P: the azimuthal value and its Cartesian
// components [T m].
struct magnet_potential {
    double Aphi = 0, Ax = 0, Ay = 0, Az = 0;
};
magnet_potential magnet_A(const magnet_params& p, double x1, double y1, double z1, double x2,
                          double y2, double z2, double alpha);

// Flux density of one magnet at P: the radial value (about the magnet's
// axis) and the Cartesian components [T].
struct magnet_field {
    double Brho = 0, Bx = 0, By = 0, Bz = 0;
};
magnet_field magnet_B(const magnet_params& p, double x1, double y1, double z1, double x2,
                      double y2, double z2, double alpha);
