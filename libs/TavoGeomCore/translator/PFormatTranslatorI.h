#pragma once
// What a translator offers and how the format manager calls it.
//
// A translator announces, per input format, the output formats it can write
// (its capability record); the format manager turns every pair into an edge
// of its conversion graph and calls the translator with an execution record
// when a path runs through that edge.

#include <QList>
#include <QString>
#include <QStringList>

class mDllIfaceExecuteIOC;

struct PFormatCapsItem {
    // Format name as the translator spells it; the manager upper-cases it.
    QString name;
    // INMODE of an input item, OUTMODE of an output item.
    int mode = 0;
    QString desc;
    QString fileExt;
    QString toolbarBmp;
    // Null when the translator names no group.
    QString group;
    bool hideInGui = false;

    // Output items only.
    int costs = 0;
    QString options;
    bool scanMode = false;
    bool detectMode = false;
    QStringList versions;
    QStringList versionDescs;

    // Input items only: the formats this input converts to.
    QList<PFormatCapsItem> outputs;
};

struct PFormatCaps {
    // Comma-separated keys of translators this one excludes.
    QString exclusions;
    QList<PFormatCapsItem> inputs;
};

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
