// The iteration of a refinement level, behind one interface.
//
// A level repeats sweeps of the sector groups until the largest change of
// dT over a sweep is within its step. What a level does between two sweeps
// is the method's own: the plain sweeps do nothing; an accelerated method
// moves dT along a direction that the sweeps are slow to find (the long
// wavelengths, which a sweep of 3-cell sectors hands on a few cells at a
// time), and keeps a move only where it lowers the step's functional
//   F = sum_s V dJ (dA / 2 + dAa + dAs) / dt + sum_c vol U(J).
// The convergence test stays the sweeps' own: a level ends when a sweep
// moves no edge by more than its step, from wherever the method left dT.
//
// The run chooses the method once (make_level_iteration); the time loop
// calls begin_level at the start of a level and between_sweeps after every
// sweep that did not end it.
//
// To add a method: derive from level_iteration in a file of its own and add
// its name to make_level_iteration (solver/level_iteration.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class solver_model;

class level_iteration {
public:
    virtual ~level_iteration() = default;

    virtual const char* name() const = 0;

    // A new level (a new step size) begins: what was learnt about the
    // last one is dropped.
    virtual void begin_level(solver_model& c) = 0;

    // After a sweep that left the level unconverged: dT0 holds dT before
    // the sweep, dT, dJ and dA the state after it (dA rebuilt from dJ).
    // Returns true when it has moved dT (with dJ and dA kept consistent);
    // the field-dependent quantities are then the caller's to refresh.
    virtual bool between_sweeps(solver_model& c) = 0;
};

// The methods by name, for the command line.
std::vector<std::string> level_iteration_names();

// The method `name` ("sweeps", "extrapolate", "anderson", "multilevel" or
// "conjugate") for the run of `c`. The accelerated methods need the whole-grid dA after
// every sector group (symm 1 without the multipole sums, not shape 5, not
// the reference method); elsewhere the plain sweeps are used. The
// multilevel and conjugate moves need a uniform grid; elsewhere Anderson
// mixing is used.
// Throws std::invalid_argument for an unknown name.
std::unique_ptr<level_iteration> make_level_iteration(const std::string& name, const solver_model& c);

// The bytes the method `name` adds to the run of `c` at its peak (its
// vectors over the edges, surfaces and cells), from the derived sizes
// alone: 0 where the run takes the plain sweeps. The block methods on a
// graded grid (mesh other than 1) are told as the Anderson mixing they take
// there.
std::int64_t level_iteration_bytes(const std::string& name, const solver_model& c);
