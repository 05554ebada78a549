#pragma once
// Records of the native parts of the assembly kernel: the description and
// value of one native variable, and one variant of a native document.

#include "TavoCore/qt/PString.h"

#include <QList>
#include <QString>

// One variable of a native document. Descriptions ("VARIABLES") fill every
// field but the value; current values ("CURVARSET") only name and value.
struct AssVarRecordS {
    QString tabName; // the variable's name in the part table
    QString name;    // its name in the CAD system
    QString desc;
    QString unit;
    QString value;
    QString type;
    qint32 deleted = 0;
    qint32 hidden = 0;
    qint32 precision = 3;
    qint32 autoVar = 0;
    qint32 reserved = 0;
};

typedef QList<AssVarRecordS> AssVarRecordListT;

// One variant of a native document: the variable value that selects it and
// the files that belong to it.
struct AssVariantRecordS {
    QString name;
    QString value;
    PStringList wantFiles;
    PStringList bitmapFiles;
    QString preview3D;
    bool selected = false;
    PStringList autoCreateViews;
    QString text1;
    QString text2;

    // Variants are told apart by the selecting name and value only.
    bool operator==(const AssVariantRecordS &other) const
    {
        return name == other.name && value == other.value;
    }
    bool operator!=(const AssVariantRecordS &other) const { return !(*this == other); }
};

// A native item owns its variants; the list holds them by pointer so that
// pool items can point at one.
typedef QList<AssVariantRecordS *> AssVariantRecordListT;
