#pragma once
// The script class "qrvtools.PZipArchive": one PZipArchive per object, its
// members returning the archive's result codes. Entry data passes as binary
// values: ReadInArchive(variable, length) stores the bytes read in the
// variable, WriteInArchive(bytes, length) adds the first length bytes.

#include "TavoCore/mzcom/proxyObject.h"
#include "TavoCore/qt/PZipArchive.h"

class prxPZipArchive : public proxyObjectC
{
public:
    // The most that one ReadInArchive call reads.
    static constexpr int maxReadLength = 16 * 1024 * 1024;

    prxPZipArchive();
    ~prxPZipArchive() override;

    PZipArchive &archive() { return m_archive; }

    const proxyClassInfoS *classTable() const override;
    static proxyObjectC *create();
    static const proxyClassInfoS s_classInfo;

private:
    PZipArchive m_archive;
};
