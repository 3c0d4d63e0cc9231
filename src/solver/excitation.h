// The excitation of the sample: the waveform of the applied field, the
// transport current and the motion of the permanent magnet. Made once from
// the configuration (make_excitation) and never changed; asked for the
// values of a time step, it answers them from the step index alone, so the
// same step gives the same bits however the run got there (also after a
// resume). The waveform and the magnet's motion law are chosen once, by
// make_excitation.
#pragma once

#include <variant>
#include <vector>

class solver_model;

// Centre (x, y, z) [m] and tilt `alpha` [rad] of a magnet.
struct magnet_place {
    double x = 0, y = 0, z = 0, alpha = 0;
};

// The applied field of one time step, as the waveform gives it.
struct applied_field_step {
    double t = 0, tp = 0;  // time of the step and of the one before [s]
    double Bat = 0;        // amplitude along the field direction [T]
    // The pulse (Bamode 1) at step 11: the step starts from the peak field
    // along z, committed before the step (the potential of `peak` applied).
    bool from_peak = false;
    double peak = 0;
    // The pulse's second field is in effect from this step on: the time
    // step, period and direction and amplitude in effect become these.
    bool second_field = false;
    double dt = 0, T2 = 0, dt2 = 0, thetaBa = 0, Bamax = 0;
};

// The waveform constants as configured (the pulse's second field aside,
// what the run starts with).
struct waveform_params {
    double Bamax = 0, Bamax2 = 0, thetaBa2 = 0;
    double f = 0, f2 = 0, T = 0, dt = 0, pi = 0;
    int ns = 0;
};

// The waveforms of the applied field (Bamode): the field of step `it`, and
// the first step of a run. Each answers from the step index alone.
// Bamode 0: a sine of period T from step 1.
class sine_wave {
public:
    explicit sine_wave(const waveform_params& p) : p_(p) {}
    applied_field_step at(int it) const;
    int first_step() const { return 1; }

private:
    waveform_params p_;
};

// Bamode 2: a triangle built from increments of Bamax/q from step 1.
class triangle_wave {
public:
    explicit triangle_wave(const waveform_params& p) : p_(p) {}
    applied_field_step at(int it) const;
    int first_step() const { return 1; }

private:
    double increment(int it, double Bat) const;
    waveform_params p_;
};

// Bamode 1: a pulse from the peak, a pause, then a second sine field.
class pulse_then_sine {
public:
    explicit pulse_then_sine(const waveform_params& p) : p_(p) {}
    applied_field_step at(int it) const;
    int first_step() const { return static_cast<int>(1 + p_.ns / 4.0); }

private:
    double increment(int it, double Bat) const;
    applied_field_step second_field(int it, applied_field_step s) const;
    waveform_params p_;
};

// The constants of the magnet's motion laws.
struct motion_params {
    double xm0 = 0, xm1 = 0, xm2 = 0, zm0 = 0, Lmag = 0, Ly = 0;
    double Rm = 0, angm0 = 0, dym = 0, pi = 0;
    int ns = 0, nmag = 0, magarr = 0;
};

// The motion laws of the magnet (magmove): where it is at step `it`
// (lead), and the magnets that act as sources there (the one swept magnet,
// or every magnet of the wheel).
// The linear sweep along z (magmove 1): from zA to zB in (ns-1)/2 steps and
// back, axis along z.
class linear_sweep {
public:
    explicit linear_sweep(const motion_params& p) : p_(p) {}
    magnet_place lead(int it) const;
    std::vector<magnet_place> sources(int it) const { return {lead(it)}; }

private:
    motion_params p_;
};

// The wheel (magmove 2): one turn per period; lead() is its first magnet.
class magnet_wheel {
public:
    explicit magnet_wheel(const motion_params& p) : p_(p) {}
    magnet_place lead(int it) const;
    std::vector<magnet_place> sources(int it) const;

private:
    motion_params p_;
};

// The waveform and the motion law are held by value and dispatched by
// std::visit, as the E-J law is: the excitation allocates nothing.
class excitation {
public:
    using waveform_law = std::variant<sine_wave, pulse_then_sine, triangle_wave>;
    using motion_law = std::variant<linear_sweep, magnet_wheel>;

    // No field, no current and a magnet standing still at the origin: what a
    // state answers before its configuration is read.
    excitation();
    excitation(const waveform_law& wave, double Ismax, double f, double pi,
               const motion_law& motion, const motion_params& sweep);

    // The applied field of step `it` (the times, the amplitude and the
    // pulse's switches).
    applied_field_step field_at(int it) const {
        return std::visit([it](const auto& w) { return w.at(it); }, wave_);
    }
    int first_step() const {
        return std::visit([](const auto& w) { return w.first_step(); }, wave_);
    }
    // The transport current at time t [A].
    double current_at(double t) const;
    // The magnet's place at step `it` by the motion law, and the magnets
    // that are sources of the applied field there.
    magnet_place magnet_at(int it) const {
        return std::visit([it](const auto& m) { return m.lead(it); }, motion_);
    }
    std::vector<magnet_place> magnets_at(int it) const {
        return std::visit([it](const auto& m) { return m.sources(it); }, motion_);
    }
    // The place of the linear sweep at step `it`, whatever the law: the
    // flux-pump file's gap over the tape is measured from it.
    magnet_place sweep_at(int it) const { return sweep_.lead(it); }

private:
    waveform_law wave_;
    motion_law motion_;
    linear_sweep sweep_;
    double Ismax_ = 0, f_ = 0, pi_ = 0;
};

// The excitation configured for `c`: the waveform of sw.wave, the
// transport current, the motion law of magmove (made from the constants
// that derive_sizes and start_state set).
excitation make_excitation(const solver_model& c);
