#pragma once
// The unit dictionary: millimetres per unit base ("mm", "INCH", ...), the unit
// base of a factor, and conversions between units of one category. Built once
// per process from "$TESSARO_SETUP/baseunits.cfg", read-only afterwards, so
// lookups take no lock.
//
// Each block of the file is a category; an item is a unit with its factor
// relative to the category's base (the first unit of factor exactly 1). Block
// "UNITS" also lists the unit bases in millimetres. Unit names are unique over
// the whole file: a later definition is ignored.

#include <QString>

class PUnitManagerPrivate;

class PUnitManager
{
public:
    // The dictionary; built on the first call.
    static PUnitManagerPrivate *instance();
    // Drops the dictionary; the next use reads the file again.
    static void release();

    // Millimetres per unit base; the name is compared without case.
    static bool unitFactor(const QString &name, double &factor);
    // The unit base of exactly that factor.
    static bool unitName(double factor, QString &name);
    // value * factor(from) / factor(to) when both units are of one category;
    // otherwise false and result = value.
    static bool convert(const QString &from, const QString &to, double value, double &result);
    // Into the base unit of the unit's category.
    static bool convertToBase(const QString &unit, QString &baseName, double value, double &result);

private:
    PUnitManager() = delete;
};
