// The configuration templates of `sc3d --template`. Each is a complete run:
// the keys that make the sample, its excitation and a converged step; every
// key left out takes the default of the entry table (`sc3d --convert` of a
// template shows all 89). The sector sizes are 0, so the program chooses them.
#include "driver/templates.h"

namespace {

// The raw string is the TOML file byte for byte: it opens right after the parenthesis, so the
// first # is the file's first character, and the last line ends in a newline. A closing
// parenthesis directly followed by a double quote would end the literal early, so no value or
// remark inside may contain that pair. The sizes and cell counts are tied: 12 mm / 24 and 4 mm / 8
// both give 0.5 mm, so a change to one side needs its count changed too to keep the cells cubic.
const char* const k_block = R"(# Block: a 12 x 12 x 4 mm bulk superconductor in an AC field along z.
# Cubic cells of 0.5 mm, constant Jc, power law n = 30. The first quarter
# period magnetises the block; the loss is integrated over the full period
# after it (T/4 to 5T/4), so `step` = 5 ns / 4. The field that penetrates to
# the centre is Bp = 34 mT; from 0.3 Bp (10 mT) up the loss is within 2 % of
# the converged one, and the summary's estimate says how far it may be off
# (the flux front, Bm/Bp of the half-width deep, wants three cells or more).
# Expect a loss of about 1.85e-3 J per cycle, in under a minute on two
# threads.

shape = 0               # block
Lx = "12 mm"
Ly = "12 mm"
Lz = "4 mm"
ncxs = 24               # cells along x
ncy = 24
ncz = 8

rel = 1                 # constant Jc
Jc = "1e7 A/m2"
N = 30                  # power-law exponent
Ec = "1e-4 V/m"         # electric-field criterion

Bamax = "50 mT"         # sine field along z (thetaBa = 0)
f = "50 Hz"
ns = 32                 # steps per period
step = 40               # a quarter period, then one full period

tolJ = "auto"           # the last step of T follows the step's change (0.3 %)
symm = 1                # three shifted sector groups
nscx = 0                # sector sizes chosen by the program
nscy = 0
nscz = 0
threads = 2             # results do not depend on it; --threads overrides
)";

// With 11 cells of 10/11 mm, the sixth is centred at 5.5 x 10/11 = 5 mm, the middle of the block.
// A cell in the middle of a face has its centre 4.55 mm from there and stays superconducting,
// while a corner cell, 7.9 mm away, lies outside the 5 mm radius. An even count would put the
// centre on a cell boundary.
const char* const k_sphere = R"(# Sphere: a superconducting sphere of 10 mm diameter in an AC field along z.
# The sphere is cut from an 11 x 11 x 11 block: cells whose centre lies outside
# the radius Lx/2 become linear, highly resistive material (rho = Ec/Jol =
# 1e-6 Ohm m with Nl = 1), which carries no current in this shape. Odd cell
# counts put a cell at the centre. Expect about 1.4e-4 J per cycle, a few seconds.

shape = 1               # sphere of radius Lx/2, centred in the block
Lx = "10 mm"
Ly = "10 mm"
Lz = "10 mm"
ncxs = 11
ncy = 11
ncz = 11

rel = 1
Jc = "1e7 A/m2"
N = 30
Ec = "1e-4 V/m"
Jol = "100 A/m2"        # Jc of the surrounding linear material (needed: > 0)
Nl = 1                  # Ohmic

Bamax = "20 mT"
f = "50 Hz"
ns = 32
step = 40               # the loss window T/4 to 5T/4 complete

tolJ = "auto"
symm = 1
nscx = 0
nscy = 0
nscz = 0
threads = 2
)";

// Cells are cubic, 10 mm / 15 = 2 mm / 3 = 0.67 mm, and the odd counts across put the axis through
// a column of cells. The cut depends on x and y only: a corner column stands 6.6 mm from the axis,
// outside the 5 mm radius.
const char* const k_cylinder = R"(# Cylinder: a disk-like cylinder, 10 mm across and 2 mm high, axis along z,
# in an AC field along its axis. Cells outside the radius Lx/2 are linear,
# resistive material (rho = Ec/Jol = 1e-6 Ohm m). Expect about 1.1e-4 J per
# cycle, a few seconds on two threads.

shape = 2               # cylinder along z, radius Lx/2
Lx = "10 mm"
Ly = "10 mm"
Lz = "2 mm"
ncxs = 15
ncy = 15
ncz = 3

rel = 1
Jc = "1e7 A/m2"
N = 30
Ec = "1e-4 V/m"
Jol = "100 A/m2"        # the material around the cylinder (needed: > 0)
Nl = 1

Bamax = "20 mT"
f = "50 Hz"
ns = 32
step = 40

tolJ = "auto"
symm = 1
nscx = 0
nscy = 0
nscz = 0
threads = 2
)";

// ncxs should stay a multiple of ncxl + 1: 40 / 4 leaves nothing over, whereas 42 would still give
// floor(42 / 4) = 10 cells a filament with two to spare. The run length follows ns, 5 x 40 / 4 =
// 50 steps, so the two keys change together.
const char* const k_striated = R"(# Striated tape: a thin tape 4 mm wide, 1 um thick, cut into four filaments by
# three linear stripes one cell wide (ncxl = 3), in a perpendicular AC field.
# The filaments have floor(ncxs/(ncxl+1)) = 10 cells each. A thin film needs
# more steps per period than a bulk sample: ns = 40. Expect about 2.2e-7 J per
# cycle for this 8 mm piece, about a second.

shape = 3               # striated tape
Lx = "4 mm"             # width, stripes included
Ly = "8 mm"             # length of the piece
Lz = "1 um"             # thickness
ncxs = 40               # superconducting cells across
ncxl = 3                # linear stripes
ncy = 16
ncz = 1

rel = 1
Jc = "1e10 A/m2"        # Ic = Jc Lx Lz = 40 A
N = 30
Ec = "1e-4 V/m"
Jol = "1e4 A/m2"        # stripes: rho = Ec/Jol = 1e-8 Ohm m
Nl = 1

Bamax = "4 mT"          # about the characteristic field mu0 Jc d / pi
f = "50 Hz"
ns = 40
step = 50

tolJ = "auto"
symm = 1
nscx = 0
nscy = 0
nscz = 0
threads = 2
)";

// ntapes, nczt and ncz must change together: a fourth tape needs ncz = 4 x 2 - 1 = 7, and two
// cells through each tape need 3 x 3 - 1 = 8.
const char* const k_stack = R"(# Stack of tapes: three tapes 4 mm wide and 1 um thick, 200 um apart, in a
# perpendicular AC field. One cell across each tape (nczt = 1) and one cell
# layer for each gap, so ncz = ntapes (nczt + 1) - 1 = 5, and Lz = 3 dtape +
# 2 dgap. The gaps are linear, resistive material (Jol > 0 is needed). Gap
# cells much taller than the tape cells break the translation invariance of
# the compressed matrices, so this grid takes the full ones (matrix_mode = 1).
# Expect about 2.7e-6 J per cycle, some 15 s on two threads.

shape = 4               # stack of tapes
Lx = "4 mm"
Ly = "8 mm"
Lz = "402 um"
ncxs = 21
ncy = 11
ncz = 5
ntapes = 3
nczt = 1
dtape = "1 um"
dgap = "200 um"
matrix_mode = 1         # full matrices: the grid is not uniform along z

rel = 1
Jc = "1e10 A/m2"
N = 30
Ec = "1e-4 V/m"
Jol = "100 A/m2"        # gap material
Nl = 1

Bamax = "10 mT"
f = "50 Hz"
ns = 40
step = 50

tolJ = "auto"
symm = 1
nscx = 0
nscy = 0
nscz = 0                # 0: the whole stack is one sector along z
threads = 2
)";

const char* const k_periodic_tape = R"(# Periodic tape with a transport current: a piece of a long tape 4 mm wide and
# 1 um thick, open at y = 0 and y = Ly, so that it stands for an infinite tape
# (shape 5), carrying an AC current of 20 A, half its Ic of 40 A. No applied
# field. The Norris loss of an
# infinite strip at Im/Ic = 0.5 is 7.44e-6 J/m per cycle; the summary gives the
# loss per metre of this piece from the inductive field, about 8.41e-6 J/m (the
# power law with n = 100 reads some 13 % above the critical state here, an
# excess that goes with 1/n; the strip's integral equation gives the same). The
# cells are graded toward the edges, so that a small current's flux front is
# resolved too: from 0.15 to 0.9 Ic the loss is within 1.7 % of the converged
# one (n = 25 and 100). About 3 s on one thread.

shape = 5               # block open at y = 0 and y = Ly
Lx = "4 mm"
Ly = "4 mm"
Lz = "1 um"
mesh = 3                # cells graded toward the edges along x, where the
matrix_mode = 1         # front of a small current lies (full matrices)
ncxs = 101
ncy = 2                 # the state does not vary along y: two cells hold it
ncz = 1

rel = 1
Jc = "1e10 A/m2"
N = 100
Ec = "1e-4 V/m"

Bamax = 0               # no applied field
Ismax = "20 A"          # transport-current amplitude along y
f = "3.97887 Hz"        # mu0 f Im = Ec
ns = 60
step = 75

tolJ = "auto"
symm = 1
nscx = 0
nscy = 0
nscz = 0
threads = 2
)";

// Here step counts whole turns, 2 x 20, not a quarter period and one more: doubling ns alone would
// compute a single turn. Each step turns the wheel by 360 / 20 = 18 degrees, about 3.1 mm of arc
// at Rm, which is close to the magnet's own size.
const char* const k_flux_pump = R"(# Flux pump with a wheel: a tape 4 x 4 mm, 1 um thick, passed by one
# cylindrical magnet (3 mm long and across, Br = 1.2 T) on a wheel of radius
# 10 mm whose lowest point leaves a 0.5 mm gap above the tape. The wheel turns
# once per period (ns = 20 steps, 10 Hz); two turns are computed. Besides the
# usual files the run writes data/Flux_Pump.txt (the voltages along the tape
# per step), Flux_Pump_Line.txt and, at the end, Flux_Pump_Accu.txt (the
# voltages accumulated over the run). A few seconds on two threads.

shape = 0
Lx = "4 mm"
Ly = "4 mm"
Lz = "1 um"
ncxs = 21
ncy = 21
ncz = 1

rel = 1
Jc = "1e10 A/m2"
N = 30
Ec = "1e-4 V/m"

Bamax = 0               # no applied field: only the magnet
magnet = 1
magmove = 2             # circular path: the wheel
Br = "1.2 T"
Lmag = "3 mm"
Dmag = "3 mm"
nloops = 6              # current loops modelling the magnet
Rm = "10 mm"            # wheel radius
xm0 = "2 mm"            # x of the wheel's centre: over the middle of the tape
gapm = "0.5 mm"         # gap at the lowest point
angm0 = "144 deg"       # start angle: the magnet arrives from one side
nmag = 1
f = "10 Hz"             # turns per second
ns = 20
step = 40               # two turns

tolJ = "auto"
symm = 1
nscx = 0
nscy = 0
nscz = 0
threads = 2
)";

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid for callers. Lookup, name message and list all read it, so a new
// template needs only its text and a row here.
const std::vector<config_template>& config_templates() {
    // Each row is name, summary, text; all three are plain C strings, so a swapped pair would
    // compile unnoticed. The row order is the order users see.
    static const std::vector<config_template> t = {
        {"block", "12 x 12 x 4 mm bulk block in an AC field", k_block},
        {"sphere", "10 mm sphere in an AC field", k_sphere},
        {"cylinder", "10 mm cylinder, 2 mm high, field along its axis", k_cylinder},
        {"striated-tape", "thin tape cut into four filaments, perpendicular AC field", k_striated},
        {"tape-stack", "three thin tapes 200 um apart, perpendicular AC field", k_stack},
        {"periodic-tape", "long thin tape with an AC transport current (Norris)", k_periodic_tape},
        {"flux-pump", "thin tape under a magnet on a wheel", k_flux_pump},
    };
    return t;
}

// The match is exact and case-sensitive: "sphere" is found, "Sphere" is not. The result points
// into the static table, so the caller must not free it. The word "list" has no row and gives
// nullptr.
const config_template* find_template(const std::string& name) {
    // The loop variable has to be a reference: the address of a copy would dangle after the
    // return.
    for (const config_template& t : config_templates())
        if (name == t.name) return &t;
    return nullptr;
}

std::string template_names() {
    std::string s;
    // Only the first name finds s empty and gets no separator, giving "block", then "block,
    // sphere". The conversion to std::string is needed because two C strings cannot be added.
    for (const config_template& t : config_templates()) s += (s.empty() ? "" : ", ") + std::string(t.name);
    return s;
}

// The text ends in a newline after its last row, so the caller need not add one.
std::string template_list() {
    std::string s = "templates (sc3d --template NAME > case.toml):\n";
    for (const config_template& t : config_templates()) {
        std::string name = t.name;
        // Pads the name so that the summaries line up: "block" gets 11 blanks, "periodic-tape" 3.
        // resize also shortens, so a name of 16 characters would touch its summary and a longer
        // one would lose its end.
        name.resize(16, ' ');
        s += "  " + name + t.summary + "\n";
    }
    return s;
}
