// When a time step's refinement levels end, chosen once for the run
// (make_level_tolerance). Each level iterates the sector sweeps until the
// largest change of dT in an iteration is within its step h, then the next
// level takes h / ratio().
#pragma once

#include <memory>

class class_cube;

class level_tolerance {
public:
    virtual ~level_tolerance() = default;
    // After a level of step ratio() h_next: whether the level of step
    // h_next follows. ht0 is the step's first level.
    virtual bool refine(const class_cube& c, double h_next, double ht0) const = 0;
    // A level's step over the next level's.
    virtual double ratio() const = 0;
    // The tolerance in effect: relative to the step's change, or (the
    // reference) to the first step.
    virtual double value() const = 0;
    virtual bool follows_change() const = 0;
    // Estimated relative error of the loss per cycle from the tolerance
    // (negative: none known).
    virtual double loss_error() const = 0;
};

// The tolerance the default method takes for tolJ = 0 ("auto"): the last
// level's step of T is this share of the step's largest change of T.
double auto_tolerance();

// --reference: the last step is tolJ of the first (a step of J of about
// tolJ Jc). Otherwise the last step is tolJ (auto_tolerance() for 0) of the
// step's largest change of T.
std::unique_ptr<level_tolerance> make_level_tolerance(const class_cube& c);
