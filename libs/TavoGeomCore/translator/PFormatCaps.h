#pragma once
// A translator's capability record: per input format the output formats it
// writes, at what cost, with which options and flags, and which other
// translators it excludes. The format manager keeps one record per
// translator and caches it, in its text form, in the configuration file of
// the translator's module, so that a module's formats are known without
// loading it.

#include <QList>
#include <QString>
#include <QStringList>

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

// The record as the manager keeps it: modes cut to their three bits and the
// fields that do not belong to an item's side (costs, options and versions
// of an input) cleared, so that the record reads back from its text form
// exactly as it was.
PFormatCaps normalizedCaps(const PFormatCaps &offered);

// The text form: the record as a data stream, compressed (zlib, level 9) and
// Base64-encoded. Records are compared through their texts.
QString encodeCaps(const PFormatCaps &caps);
// Replaces the record's inputs by what the text holds and sets its
// exclusions. Damaged text gives what could be read, possibly nothing.
void decodeCaps(PFormatCaps &caps, const QString &text);

// A short account of what changed from old to new, for the log.
QString describeCapsChange(const PFormatCaps &changed, const PFormatCaps &old);
