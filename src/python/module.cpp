// sc3d._sc3d: the compiled half of the Python module. It wraps the library
// entry point (driver/simulation.h) and the configuration readers; the
// names users see (Case, run, Simulation, load) are the pure-Python part
// beside it (sc3d/__init__.py).
//
// Nothing is printed unless asked: the console goes to a stream without a
// buffer, the warnings to a buffer the caller reads. The interpreter is
// released while a step runs; a signal that arrives meanwhile (Ctrl-C) is
// handled once the step is done, and ends the run after it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/config.h"
#include "grid/config_table.h"
#include "grid/records.h"
#include "driver/run.h"
#include "driver/simulation.h"
#include "driver/templates.h"
#include "driver/toml_config.h"

namespace py = pybind11;

namespace {

// The console of one run: the process's streams when verbose, otherwise
// none for the progress and the warnings kept in `warnings`. A run with a
// result folder keeps the record of its console in console.log there, as
// the command line does.
struct sinks {
    std::ostream none{nullptr};
    std::ostringstream warnings;

    console make(bool verbose, bool files) {
        if (files)
            return verbose ? console::with_log(std::cout, std::cerr, verbosity::normal, true)
                           : console::with_log(none, warnings, verbosity::quiet, false);
        if (verbose) return console(std::cout, std::cerr, verbosity::normal);
        return console(none, warnings, verbosity::quiet);
    }
};

struct run_options_in {
    std::optional<std::string> output;  // the result folder; none: no file
    int threads = 0;
    bool verbose = false;
    bool reference = false;
};

run_context context_of(sinks& s, const run_options_in& o) {
    run_context ctx;
    ctx.con = s.make(o.verbose, o.output.has_value());
    ctx.write_files = o.output.has_value();
    // Without a folder the measured Jc table is read from data/, as the
    // command line does.
    ctx.data_dir = o.output ? *o.output : "data";
    ctx.options.threads = o.threads;
    ctx.options.reference = o.reference;
    return ctx;
}

// A numpy array of `shape` holding `v`.
py::array_t<double> array_of(const std::vector<double>& v, std::vector<py::ssize_t> shape) {
    py::array_t<double> a(shape);
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// One simulation with the streams its console writes to (declared first:
// they outlive it).
class py_simulation {
public:
    py_simulation(const std::string& name, const std::string& text, const run_options_in& o) {
        simulation_setup setup;
        setup.ctx = context_of(sinks_, o);
        const config_source source = config_source::memory(name, text);
        py::gil_scoped_release free;  // the set-up builds the matrices
        sim_ = std::make_unique<simulation>(source, setup);
    }

    // One step without the interpreter; then a pending signal (Ctrl-C)
    // ends the run after this step and raises its exception here.
    void step() {
        {
            py::gil_scoped_release free;
            sim_->step();
        }
        if (PyErr_CheckSignals() != 0) {
            sim_->interrupt();
            throw py::error_already_set();
        }
    }
    void interrupt() { sim_->interrupt(); }
    bool done() const { return sim_->done(); }
    int current_step() const { return sim_->current_step(); }
    int first_step() const { return sim_->first_step(); }
    int last_step() const { return sim_->last_step(); }
    std::string status() const { return sim_->status(); }
    std::string summary_json() const { return sim_->summary_json(); }
    std::string warnings() const { return sinks_.warnings.str(); }

    // The rows of loss.txt, every digit; a row shorter than the widest
    // (before the observation box's columns begin) ends in NaN.
    py::array_t<double> losses() const {
        const auto& rows = sim_->losses();
        std::size_t width = 0;
        for (const auto& r : rows) width = std::max(width, r.size());
        py::array_t<double> a({static_cast<py::ssize_t>(rows.size()), static_cast<py::ssize_t>(width)});
        double* p = a.mutable_data();
        for (const auto& r : rows)
            for (std::size_t q = 0; q < width; ++q) *p++ = q < r.size() ? r[q] : std::nan("");
        return a;
    }

    py::dict fields() const {
        const cell_fields f = sim_->fields();
        const std::vector<py::ssize_t> s = {f.ncx, f.ncy, f.ncz}, v = {f.ncx, f.ncy, f.ncz, 3};
        py::dict d;
        d["x"] = array_of(f.x, s);
        d["y"] = array_of(f.y, s);
        d["z"] = array_of(f.z, s);
        d["J"] = array_of(f.J, v);
        d["E"] = array_of(f.E, v);
        d["B"] = array_of(f.B, v);
        d["Jc"] = array_of(f.Jc, s);
        d["n"] = array_of(f.n, s);
        d["loss"] = array_of(f.loss, s);
        return d;
    }

private:
    sinks sinks_;
    std::unique_ptr<simulation> sim_;
};

// The TOML form of a configuration given as text (by key or by position):
// read and checked as a run reads it.
std::string to_toml(const std::string& name, const std::string& text) {
    config c;
    read_config_text(name, text, c);
    return config_to_toml(c);
}

// What `sc3d --check` prints for the configuration, and the warnings.
py::tuple check(const std::string& name, const std::string& text) {
    sinks s;
    std::ostringstream out;
    run_context ctx;
    ctx.con = console(out, s.warnings, verbosity::normal);
    sc3d_check(config_source::memory(name, text), ctx);
    return py::make_tuple(out.str(), s.warnings.str());
}

py::list entries() {
    py::list l;
    for (const config_entry& e : config_entries()) {
        const char* type = e.type == entry_type::real ? "real" : e.type == entry_type::flag ? "flag" : "integer";
        l.append(py::make_tuple(e.name, type, e.unit, e.def, e.meaning));
    }
    return l;
}

std::string template_text(const std::string& name) {
    const config_template* t = find_template(name);
    if (!t) throw config_error("no template called \"" + name + "\"; the templates: " + template_names());
    return t->text;
}

}  // namespace

PYBIND11_MODULE(_sc3d, m) {
    m.doc() = "The compiled part of sc3d; use the names of the sc3d package.";
    static py::exception<std::runtime_error> base(m, "Error", PyExc_RuntimeError);
    py::register_exception<config_error>(m, "ConfigError", base.ptr());
    py::register_exception<io_error>(m, "FileError", base.ptr());
    py::register_exception<nonfinite_error>(m, "NonFiniteError", base.ptr());

    m.def("to_toml", &to_toml, py::arg("name"), py::arg("text"));
    m.def("check", &check, py::arg("name"), py::arg("text"));
    m.def("entries", &entries);
    m.def("template_text", &template_text, py::arg("name"));
    m.def("template_names", [] {
        std::vector<std::string> n;
        for (const config_template& t : config_templates()) n.push_back(t.name);
        return n;
    });

    py::class_<py_simulation>(m, "Simulation")
        .def(py::init([](const std::string& name, const std::string& text,
                         std::optional<std::string> output, int threads, bool verbose,
                         bool reference) {
                 return std::make_unique<py_simulation>(
                     name, text, run_options_in{std::move(output), threads, verbose, reference});
             }),
             py::arg("name"), py::arg("text"), py::arg("output"), py::arg("threads"),
             py::arg("verbose"), py::arg("reference"))
        .def("step", &py_simulation::step)
        .def("interrupt", &py_simulation::interrupt)
        .def_property_readonly("done", &py_simulation::done)
        .def_property_readonly("current_step", &py_simulation::current_step)
        .def_property_readonly("first_step", &py_simulation::first_step)
        .def_property_readonly("last_step", &py_simulation::last_step)
        .def_property_readonly("status", &py_simulation::status)
        .def("summary_json", &py_simulation::summary_json)
        .def("warnings", &py_simulation::warnings)
        .def("losses", &py_simulation::losses)
        .def("fields", &py_simulation::fields);
}
