// How a time step stands in time, chosen once for the run
// (make_time_integrator).
//
// Every minimisation of a step balances E(J) against -(dA + dAa + dAs)/dt:
// a backward Euler step, first order in dt. In the limit of a critical
// state (n -> infinity) it is exact at any dt, since the state then depends
// only on the excitation's path; what it misses is the part of the response
// that depends on the rate. The default method extrapolates each step from
// the whole step and its two halves (Richardson): the state 2 S(dt/2, dt/2)
// - S(dt), second order in dt. Where the response does not depend on the
// rate the three states agree and the extrapolation changes nothing; unlike
// a multistep formula (BDF2, tried: +7 % at 40 steps on a tape) it draws on
// no earlier step, whose change may have had the opposite sign.
//
// Each minimisation starts from no change. Started from a first guess (the
// whole step from the last step's increments scaled by the excitation's, the
// halves from the whole step) the sweeps were 1.5 to 2.5 times fewer, but the
// sector search comes to rest within its tolerance near where it starts: the
// halves started from the whole step biased the extrapolation (+2.2 % on a
// 12 mm tape in a field of 0.5 Bd), and the step started from the last one
// came to rest far from the minimum on some cases (a tape of 101 x 6 cells,
// n = 100, 20 steps, tolJ 1e-3, 0.6 Ic: one step's E.J 1e4 times the others').
//
// The loss estimators read from step_state where the step's E stands
// (E_lag): mid-step for backward Euler, the step's end for the extrapolated
// state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class class_cube;

class time_integrator {
public:
    virtual ~time_integrator() = default;
    // Name for the console and the summary.
    virtual const char* name() const = 0;
    // Order in dt of the loss it gives (1 or 2): the error estimate's model.
    virtual int order() const = 0;
    // Estimated relative error of the loss per cycle from the time step:
    // a bound measured on tapes and bulks (README, "How accurate is the
    // loss"), scaled with the steps per period to the method's order.
    virtual double loss_error(const class_cube& c) const = 0;
    // The step's sweeps, after its excitation: `solve` runs the refinement
    // levels of one minimisation on the records as they stand.
    virtual void step(class_cube& c, const std::function<void()>& solve) = 0;
};

// Backward Euler for --reference, where a step's halves have no excitation
// of their own here (the pulse and triangle waveforms, a magnet) and for a
// Jc that depends on the field (rel 2 to 5), which the step sets once from
// the field at its start, and for a tape of several cells through its
// thickness or a stack of tapes; the extrapolation otherwise.
std::shared_ptr<time_integrator> make_time_integrator(const class_cube& c);

// The bytes one of `ranks` ranks holds for the time rule of `c` beside the
// state (the memory model): for the extrapolation, its share of the step's
// start (T of every edge; J, Aa, dAa of every surface; dAs, Is, dIs of the
// Y-surfaces; Js of the cells) and of the increments of the whole step and
// the sum of its two halves' (dT of every edge, dJ and dA of every
// surface), the cells' E and E.J at the step's end of the whole step and of
// the halves whole, and on several ranks the array the shares are gathered
// in; none for backward Euler.
std::int64_t time_integrator_bytes(const class_cube& c, int ranks);
