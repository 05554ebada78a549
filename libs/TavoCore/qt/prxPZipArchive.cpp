#include "TavoCore/qt/prxPZipArchive.h"

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/proxyFactory.h"
#include "TavoCore/qt/PZipReader.h"

#include <algorithm>

namespace {

PZipArchive &archiveOf(void *object)
{
    return static_cast<prxPZipArchive *>(static_cast<proxyObjectC *>(object))->archive();
}

PRX_HANDLER(openArchive)
{
    *types = proxyTypeList<int, QString, int>();
    if (object)
        *result = mzComVariantC(
                archiveOf(object).OpenArchive(toQString(args->at(0), lenient), variantToInt(args->at(1), lenient)));
}

PRX_HANDLER(closeArchive)
{
    *types = proxyTypeList<int>();
    if (object)
        *result = mzComVariantC(archiveOf(object).CloseArchive());
}

PRX_HANDLER(openFileInArchive)
{
    *types = proxyTypeList<int, QString, int>();
    if (object)
        *result = mzComVariantC(archiveOf(object).OpenFileInArchive(toQString(args->at(0), lenient),
                                                                    variantToInt(args->at(1), lenient)));
}

PRX_HANDLER(closeFileInArchive)
{
    *types = proxyTypeList<int>();
    if (object)
        *result = mzComVariantC(archiveOf(object).CloseFileInArchive());
}

// The bytes go into the caller's variable; the length is bounded, so a
// script cannot make the proxy take up memory without limit.
PRX_HANDLER(readInArchive)
{
    *types = proxyTypeList<int, mzComVariantC, int>();
    if (!object)
        return;
    mzComVariantC &target = proxyAutoCastRef<mzComVariantC>(*args, 0);
    const int length = std::clamp(variantToInt(args->at(1), lenient), 0, prxPZipArchive::maxReadLength);
    QByteArray bytes(length, Qt::Uninitialized);
    const int n = archiveOf(object).ReadInArchive(bytes.data(), length);
    bytes.resize(std::max(n, 0));
    target = mzComVariantC(mzComBinaryC(bytes));
    *result = mzComVariantC(n);
}

PRX_HANDLER(writeInArchive)
{
    *types = proxyTypeList<int, QByteArray, int>();
    if (!object)
        return;
    const QByteArray bytes = toQByteArray(args->at(0), lenient);
    const int length = variantToInt(args->at(1), lenient);
    // Never more than the value holds.
    if (length < 0 || length > bytes.size()) {
        *result = mzComVariantC(int(PZipErrParam));
        return;
    }
    *result = mzComVariantC(archiveOf(object).WriteInArchive(bytes.constData(), length));
}

PRX_HANDLER(addFileToArchive)
{
    *types = proxyTypeList<int, QString, QString>();
    if (object)
        *result = mzComVariantC(archiveOf(object).AddFileToArchive(toQString(args->at(0), lenient),
                                                                   toQString(args->at(1), lenient)));
}

PRX_HANDLER(extractFileToDisk)
{
    *types = proxyTypeList<int, QString, QString>();
    if (object)
        *result = mzComVariantC(archiveOf(object).ExtractFileToDisk(toQString(args->at(0), lenient),
                                                                    toQString(args->at(1), lenient)));
}

PRX_HANDLER(extractAllToDisk)
{
    *types = proxyTypeList<int, QString>();
    if (object)
        *result = mzComVariantC(archiveOf(object).ExtractAllToDisk(toQString(args->at(0), lenient)));
}

PRX_HANDLER(deleteFileInArchive)
{
    *types = proxyTypeList<int, QString>();
    if (object)
        *result = mzComVariantC(archiveOf(object).DeleteFileInArchive(toQString(args->at(0), lenient)));
}

PRX_HANDLER(deleteDirInArchive)
{
    *types = proxyTypeList<int, QString>();
    if (object)
        *result = mzComVariantC(archiveOf(object).DeleteDirInArchive(toQString(args->at(0), lenient)));
}

#undef PRX_HANDLER

const proxyMemberInfoS s_members[] = {
    {"OpenArchive", proxyMethod, 2, &openArchive},
    {"CloseArchive", proxyMethod, 0, &closeArchive},
    {"OpenFileInArchive", proxyMethod, 2, &openFileInArchive},
    {"CloseFileInArchive", proxyMethod, 0, &closeFileInArchive},
    {"ReadInArchive", proxyMethod, 2, &readInArchive},
    {"WriteInArchive", proxyMethod, 2, &writeInArchive},
    {"AddFileToArchive", proxyMethod, 2, &addFileToArchive},
    {"ExtractFileToDisk", proxyMethod, 2, &extractFileToDisk},
    {"ExtractAllToDisk", proxyMethod, 1, &extractAllToDisk},
    {"DeleteFileInArchive", proxyMethod, 1, &deleteFileInArchive},
    {"DeleteDirInArchive", proxyMethod, 1, &deleteDirInArchive},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};

proxyAutoRegisterT<prxPZipArchive> s_register;

} // namespace

const proxyClassInfoS prxPZipArchive::s_classInfo = {
    "prxPZipArchive", &proxyCastSame, s_bases, s_members, "qrvtools.PZipArchive", 0, &prxPZipArchive::create};

prxPZipArchive::prxPZipArchive() = default;
prxPZipArchive::~prxPZipArchive() = default;

const proxyClassInfoS *prxPZipArchive::classTable() const
{
    return &s_classInfo;
}

proxyObjectC *prxPZipArchive::create()
{
    return new prxPZipArchive;
}
