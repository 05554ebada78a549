#pragma once
// What a translator offers and how the format manager calls it.
//
// A translator announces, per input format, the output formats it can write
// (its capability record); the format manager turns every pair into an edge
// of its conversion graph and calls the translator with an execution record
// when a path runs through that edge.

#include "TavoGeomCore/translator/PFormatCaps.h"

class mDllIfaceExecuteIOC;

class PFormatTranslatorI
{
public:
    virtual ~PFormatTranslatorI() = default;

    virtual PFormatCaps caps() const = 0;
    // 1 is success. The translator reads the record's INPUTDATA, fills its
    // OUTPUTDATA and leaves its answer in RESTEXT; with TRANSFERMODE 1 it only
    // tells whether it accepts the input.
    virtual int convert(mDllIfaceExecuteIOC &record) = 0;
    // 0 when the translator cannot run with this record.
    virtual int testPreCond(mDllIfaceExecuteIOC &record) = 0;
};
