// The tab-separated result files of the data folder.
#pragma once

#include "output/result_writer.h"

class text_writer : public result_writer {
public:
    void begin_run(const class_cube& c, bool resumed) override;
    void write_step(const class_cube& c) override;
    void end_run(const class_cube& c) override;
};
