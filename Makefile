# Two commands on a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
RUNDIR ?= run

.PHONY: setup build run test check bench fuzz sanitize clean validate

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@rm -rf $(RUNDIR) && mkdir -p $(RUNDIR)/data
	@cp examples/default/input.txt $(RUNDIR)/
	cd $(RUNDIR) && ../$(BUILD)/sc3d
	@echo "Results are in $(RUNDIR)/data/"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The fast tests: all but the `validation` and `mpi` (mpirun) labels, in seconds.
check: build
	cd $(BUILD) && ctest -LE 'validation|mpi' --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSC3D_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	./$(BUILD)-bench/bench/bench_steps --threads 1 --iteration sweeps --iteration conjugate
	@echo "Tables in bench/results/; the other benchmarks are in $(BUILD)-bench/bench/"

# The independent references of validation/ and sc3d against them: remakes
# docs/validation.md and its plot (minutes to hours on a loaded machine; runs
# already done are kept in validation/work/ and validation/results/).
# SC3D=path/to/sc3d compares another build.
SC3D ?= $(BUILD)/sc3d
validate: build
	/usr/bin/python3 validation/references.py
	/usr/bin/python3 validation/sc3d_runs.py $(SC3D)
	/usr/bin/python3 validation/bar_study.py $(SC3D)
	/usr/bin/python3 validation/report.py
	@echo "Table and plot in docs/validation.md"

# The libFuzzer targets of the input readers (clang), each for FUZZ_SECONDS;
# a crashing input lands in tests/fuzz/<target>/, which `make test` replays.
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

# ASan + UBSan build in $(BUILD)-sanitize: the fast tests, then the five
# examples cut to a few steps.
sanitize: setup
	@JOBS=$(JOBS) bash scripts/sanitize.sh $(BUILD)-sanitize

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(RUNDIR)
