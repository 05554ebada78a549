#pragma once

// An iterative numeric algorithm, driven one iteration at a time.
class AlgorithmIF
{
public:
    virtual ~AlgorithmIF() = default;
    // One iteration; true once the algorithm has converged.
    virtual bool iterate() = 0;
};
