#include "output/result_writers.h"

void result_writers::begin_run(const class_cube& c, bool resumed) {
    for (auto& w : writers_) w->begin_run(c, resumed);
}

void result_writers::write_step(const class_cube& c) {
    for (auto& w : writers_) w->write_step(c);
}

void result_writers::end_run(const class_cube& c) {
    for (auto& w : writers_) w->end_run(c);
}

void result_writers::stop_run(const class_cube& c, bool step_written, const std::string& why) {
    for (auto& w : writers_) w->stop_run(c, step_written, why);
}
