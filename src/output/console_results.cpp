#include "output/console_results.h"

#include <algorithm>
#include <cmath>

#include "output/run_view.h"
#include "output/readable_units.h"

// With the margin the loss sums use (solver/inductive_loss.cpp, in_period):
// 75 steps of a 60-step period give r = 1.2499999999999998, and a covered
// window read "partly".
const char* loss_window_covered(const run_view& c, int it) {
    const double r = c.now.dt * it / c.grid.T;
    const double margin = 1e-9;
    if (r >= 1.25 - margin) return "yes";
    if (r > 0.25 + margin) return "partly";
    return "no";
}

quoted_loss quote_loss(const run_view& c, int last_it) {
    const grid_model& g = c.grid;
    quoted_loss q;
    q.per_cycle = c.losses.Qi;
    // Open at y = 0 and y = Ly: a length Ly of a long tape.
    q.per_metre = g.sw.shape == sample_shape::open_block;
    q.per_length = c.losses.Qi / g.Ly;
    q.per_volume = c.losses.Qi / g.vtotal;
    q.frequency = g.T > 0 ? 1 / g.T : 0;
    q.mean_power = c.losses.Qi * q.frequency;
    q.window = loss_window_covered(c, std::min(last_it, g.step));
    // From the tolerance, the time step and, where known, the grid
    // (driver/level_tolerance.h, driver/time_integrator.h, driver/grid_error.h);
    // none with --reference.
    if (c.losses.Q_err_tol >= 0) q.relative_error = c.losses.loss_error();
    // The first step at or past 1.25 periods (the 1e-9 keeps 25.0000001 at 25).
    const double dt = c.now.dt;
    q.window_end_step = dt > 0 ? static_cast<int>(std::ceil(1.25 * g.T / dt - 1e-9)) : 0;
    return q;
}

namespace {

std::string joules(double v) { return short_number(v) + " J"; }

// The line of the figure to quote, with the window's state when it is not
// covered.
void print_quoted(const run_view& c, const quoted_loss& q, std::ostream& o) {
    const std::string window = "the loss window (" + short_number(c.grid.T / 4) + " to " +
                               short_number(1.25 * c.grid.T) + " s)";
    if (q.window[0] == 'n') {
        o << "AC loss per cycle: none: the run ended at step " << c.grid.step << ", before "
          << window << "; step = " << q.window_end_step << " completes it\n";
        return;
    }
    o << "AC loss per cycle: " << joules(q.per_cycle);
    if (q.per_metre) o << " = " << short_number(q.per_length) << " J/m";
    o << " = " << short_number(q.per_volume) << " J/m^3";
    if (q.window[0] == 'p')
        o << "  (PART of the cycle only: the run ended at step " << c.grid.step << " inside "
          << window << "; step = " << q.window_end_step << " completes it)";
    o << "\n";
    o << "  mean power at " << readable(q.frequency, "Hz") << ": " << readable(q.mean_power, "W");
    if (q.per_metre) o << " = " << readable(q.mean_power / c.grid.Ly, "W/m");
    o << "\n";
    if (q.relative_error)
        o << "  estimated relative error: " << short_number(*q.relative_error * 100) << " %\n";
    o << "  (from the inductive field over exactly one period, the figure to quote)\n";
}

// The other estimators of the same cycle: the E.J integral with its parts,
// the magnetisation loop when a field is applied, the supply's work when a
// current is imposed.
void print_others(const run_view& c, std::ostream& o) {
    const loss_state& l = c.losses;
    o << "Other estimators of the same cycle:\n";
    o << "  E.J integral (Total Loss): " << joules(l.Qt);
    if (c.grid.ncxl > 0 || l.Ql != 0)
        o << " (superconductor " << joules(l.Qs) << ", linear material " << joules(l.Ql) << ")";
    o << "\n";
    if (c.now.Bamax != 0 || c.grid.magnet != 0) {
        o << "  magnetisation loop, whole cycle: " << joules(l.Qm) << "\n";
        o << "  magnetisation loop, first half: " << joules(l.Qm2) << "\n";
    }
    if (c.grid.Ismax != 0)
        o << "  work of the current supply (integral of I V dt): " << joules(l.Qv) << "\n";
}

}  // namespace

void print_results_block(const run_view& c, std::ostream& o) {
    const quoted_loss q = quote_loss(c, c.grid.step);
    o << "\nResults of " << c.grid.ctx.config_path << " (" << c.grid.ncells << " cells, "
      << c.grid.step - c.first_step + 1 << " steps); every figure is in data/summary.txt\n";
    print_quoted(c, q, o);
    print_others(c, o);
    o.flush();
}
