// The multipole scheme: after a sector group, dA of every surface is the
// exact sum over the surfaces of the nearby expansion sectors plus the
// monopole and dipole terms of the far ones. Its other sums (the rebuild
// after a damping, the fields) are the direct ones.
#pragma once

#include "matrices/potential_sums.h"

class multipole_sums : public direct_sums {
public:
    const char* name() const override { return "multipole far field"; }
    void group_dA(operator_model& c, int g) override;
};
