// The waveforms of the applied field, the transport current and the
// magnet's motion laws.
#include "solver/excitation.h"

#include <cmath>

#include "solver/solver_model.h"

applied_field_step sine_wave::at(int it) const {
    applied_field_step s;
    s.t = it * p_.dt;
    s.tp = (it - 1) * p_.dt;
    s.Bat = p_.Bamax * std::sin(2 * p_.pi * p_.f * s.t);
    return s;
}

// e widens the phase windows so that rounding of t/T does not move a step
// to the wrong branch. The amplitude of step `it` is the sum of the
// increments of steps 1 to it, added in that order: the bits of a run that
// adds one per step.
applied_field_step triangle_wave::at(int it) const {
    applied_field_step s;
    s.t = it * p_.dt;
    s.tp = (it - 1) * p_.dt;
    for (int q = 1; q <= it; ++q) s.Bat = increment(q, s.Bat);
    return s;
}

double triangle_wave::increment(int it, double Bat) const {
    const double t = it * p_.dt, T = p_.T;
    const int q = static_cast<int>(p_.ns / 4.0);
    const double u = t <= T ? t / T - std::floor(t / T) : (t - T) / T - std::floor((t - T) / T);
    const double e = 1.00001;
    if (u <= 0.25 * e) return Bat + p_.Bamax / q;
    if (u <= 0.75 * e) return Bat - p_.Bamax / q;
    if (u <= e) return Bat + p_.Bamax / q;
    return Bat;
}

// The second field has frequency f2, direction thetaBa2 and amplitude
// Bamax2 from step 1.25 ns on. Step 11 is the run's first step for ns = 40
// (1 + ns/4): there the field jumps to its peak along z and is committed at
// once, so the step starts from the full field. (loss.txt has a header block
// of its own there when plane = 1.)
applied_field_step pulse_then_sine::at(int it) const {
    applied_field_step s;
    // The time step in effect before step it: the second field's once the
    // step before has switched to it.
    const double dt2 = 1 / p_.f2 / p_.ns;
    const bool switched = it - 1 > 1.25 * p_.ns;
    const double dt = switched ? dt2 : p_.dt;
    s.from_peak = it == 11;
    s.peak = switched ? p_.Bamax2 : p_.Bamax;
    s.t = it * dt;
    s.tp = (it - 1) * dt;
    if (it > 1.25 * p_.ns) return second_field(it, s);
    for (int q = first_step(); q <= it; ++q) s.Bat = increment(q, s.Bat);
    return s;
}

// Before the second field: from the peak down to 0 in q steps, then 0.
double pulse_then_sine::increment(int it, double Bat) const {
    if (it == 11) Bat = p_.Bamax;
    const double t = it * p_.dt, T = p_.T;
    const int q = static_cast<int>(p_.ns / 4.0);
    if (t <= T) {
        if (t <= T / 4) return Bat + p_.Bamax / q;
        if (T / 4 < t && t <= (T / 2) * 1.000000000000001) return Bat - p_.Bamax / q;
    }
    return Bat;
}

applied_field_step pulse_then_sine::second_field(int it, applied_field_step s) const {
    s.second_field = true;
    s.T2 = 1 / p_.f2;
    s.dt2 = s.T2 / p_.ns;
    s.dt = s.dt2;
    s.t = s.dt2 * (it - 1.25 * p_.ns) + 1.25 * p_.T;
    s.thetaBa = p_.thetaBa2;
    s.Bamax = p_.Bamax2;
    s.Bat = s.Bamax * std::sin(2 * p_.pi * p_.f2 * (s.t - 1.25 * p_.T));
    return s;
}

namespace {

// Centre and tilt of magnet m (1-based) of the wheel: M = nmag magnets in one
// row, or 2*nmag in two rows at the same angles, turned by the tilt `alpha`
// of the motion law; y0 is the row position of a single row.
magnet_place wheel_magnet(const motion_params& p, int m, double alpha, double y0) {
    const double th = (m - 1) * ((p.pi + p.pi) / p.nmag) + p.pi / 2 + alpha;
    magnet_place q;
    q.x = p.xm0 + p.Rm * std::cos(th);
    q.z = p.zm0 + p.Rm * std::sin(th);
    q.alpha = th - p.pi / 2;
    if (p.magarr == 2)
        q.y = m <= p.nmag ? (p.dym + p.Ly) / 2 : (p.Ly - p.dym) / 2;
    else
        q.y = y0;
    return q;
}

int wheel_count(const motion_params& p) {
    if (p.magarr == 1) return p.nmag;
    if (p.magarr == 2) return 2 * p.nmag;
    return 0;
}

excitation::waveform_law make_waveform(waveform wave, const waveform_params& p) {
    switch (wave) {
        case waveform::pulse_then_sine:
            return pulse_then_sine(p);
        case waveform::triangle:
            return triangle_wave(p);
        case waveform::sine:
            break;
    }
    return sine_wave(p);
}

}  // namespace

// The sweep goes from zA to zB in (ns-1)/2 steps and back. The step is signed,
// so a sweep configured towards lower z runs that way too; a period of fewer
// than three steps takes one step per half sweep instead of dividing by 0.
// The magnet's axis stays along z: the law sets no tilt.
magnet_place linear_sweep::lead(int it) const {
    const double zA = -(p_.xm1 + p_.Lmag / 2);
    const double zB = -(p_.xm2 + p_.Lmag / 2);
    int h = (p_.ns - 1) / 2;
    if (h < 1) h = 1;
    const double s = (zB - zA) / h;
    int d = p_.ns > 0 ? (it - 1) % p_.ns : 0;
    if (d < 0) d += p_.ns;
    const int half = p_.ns / 2;
    magnet_place q;
    q.z = d <= half ? zA + d * s : zB - (d - half) * s;
    q.x = p_.xm0;
    q.y = p_.Ly / 2;
    q.alpha = 0;
    return q;
}

// One wheel turn per period; the first magnet starts at angle angm0 from the
// top, its axis pointing radially away from the wheel centre.
magnet_place magnet_wheel::lead(int it) const {
    const double th0 = p_.pi / 2 + ((it - 1) * (2 * p_.pi / p_.ns) + (p_.pi / 180) * p_.angm0);
    magnet_place q;
    q.x = p_.xm0 + p_.Rm * std::cos(th0);
    q.y = p_.Ly / 2;
    q.z = p_.zm0 + p_.Rm * std::sin(th0);
    q.alpha = th0 - p_.pi / 2;
    return q;
}

std::vector<magnet_place> magnet_wheel::sources(int it) const {
    const magnet_place first = lead(it);
    std::vector<magnet_place> out;
    const int M = wheel_count(p_);
    for (int m = 1; m <= M; ++m) out.push_back(wheel_magnet(p_, m, first.alpha, first.y));
    return out;
}

excitation::excitation()
    : excitation(sine_wave(waveform_params{}), 0, 0, 0, linear_sweep(motion_params{}),
                 motion_params{}) {}

excitation::excitation(const waveform_law& wave, double Ismax, double f, double pi,
                       const motion_law& motion, const motion_params& sweep)
    : wave_(wave), motion_(motion), sweep_(sweep), Ismax_(Ismax), f_(f), pi_(pi) {}

double excitation::current_at(double t) const { return Ismax_ * std::sin(2 * pi_ * f_ * t); }

excitation make_excitation(const solver_model& c) {
    waveform_params w;
    w.Bamax = c.config::Bamax;
    w.Bamax2 = c.Bamax2;
    w.thetaBa2 = c.thetaBa2;
    w.f = c.f;
    w.f2 = c.f2;
    w.T = c.T;
    w.dt = c.dt;
    w.pi = c.pi;
    w.ns = c.ns;
    motion_params m;
    m.xm0 = c.xm0, m.xm1 = c.xm1, m.xm2 = c.xm2, m.zm0 = c.zm0;
    m.Lmag = c.Lmag, m.Ly = c.Ly, m.Rm = c.Rm, m.angm0 = c.angm0, m.dym = c.dym, m.pi = c.pi;
    m.ns = c.ns, m.nmag = c.nmag, m.magarr = c.magarr;
    const excitation::motion_law motion =
        c.magmove == 2 ? excitation::motion_law(magnet_wheel(m)) : excitation::motion_law(linear_sweep(m));
    return excitation(make_waveform(c.sw.wave, w), c.Ismax, c.f, c.pi, motion, m);
}
