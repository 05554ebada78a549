#include "TavoGeomCore/translator/mDllIfaceFmtConvPathElmC.h"
#include "TavoGeomCore/translator/tavoformatmgr_p.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <optional>

MZCOM_LOG_CATEGORY(s_pathLog, "tessaro.libs.TavoGeomCore.formatmgr");

class mDllIfaceFmtConvPathElmCPrivate
{
public:
    int from = -1;
    int to = -1;
    int alternative = -1;
    // Both own their nodes once set.
    mDllIfaceOptionPageListC transferPages;
    metaObjectC extra;
};

namespace {

void copyOwned(metaObjectVirtualDataBaseC &target, const metaObjectC &source)
{
    target.setNode(source.hasNode() ? metaTreeStore::deepCopy(source.node()) : nullptr, true);
}

void dropOwned(metaObjectC &object)
{
    // Pages that a caller linked into another tree go with the element.
    if (object.hasNode())
        object.detachNode(true);
    object.setNode(nullptr, true);
}

} // namespace

mDllIfaceFmtConvPathElmC::mDllIfaceFmtConvPathElmC(int from, int to, int alternative)
    : d(new mDllIfaceFmtConvPathElmCPrivate)
{
    d->from = from;
    d->to = to;
    d->alternative = alternative;
}

mDllIfaceFmtConvPathElmC::mDllIfaceFmtConvPathElmC(const mDllIfaceFmtConvPathElmC &other)
    : d(new mDllIfaceFmtConvPathElmCPrivate)
{
    *this = other;
}

mDllIfaceFmtConvPathElmC &mDllIfaceFmtConvPathElmC::operator=(const mDllIfaceFmtConvPathElmC &other)
{
    if (this == &other)
        return *this;
    d->from = other.d->from;
    d->to = other.d->to;
    d->alternative = other.d->alternative;
    dropOwned(d->transferPages);
    dropOwned(d->extra);
    copyOwned(d->transferPages, other.d->transferPages);
    copyOwned(d->extra, other.d->extra);
    return *this;
}

mDllIfaceFmtConvPathElmC::~mDllIfaceFmtConvPathElmC()
{
    dropOwned(d->transferPages);
    dropOwned(d->extra);
}

int mDllIfaceFmtConvPathElmC::from() const { return d->from; }
int mDllIfaceFmtConvPathElmC::to() const { return d->to; }
int mDllIfaceFmtConvPathElmC::alternativeIndex() const { return d->alternative; }

void mDllIfaceFmtConvPathElmC::setAlternative(int alternative)
{
    d->alternative = alternative;
    dropOwned(d->transferPages);
    dropOwned(d->extra);
}

PFormatKey mDllIfaceFmtConvPathElmC::inputFormat() const
{
    return PFormatManagerPrivate::instance().keyAt(d->from);
}

PFormatKey mDllIfaceFmtConvPathElmC::outputFormat() const
{
    return PFormatManagerPrivate::instance().keyAt(d->to);
}

PFormatDescr mDllIfaceFmtConvPathElmC::outputFormatDescr() const
{
    return PFormatManagerPrivate::instance().nodeAt(d->to);
}

int mDllIfaceFmtConvPathElmC::alternativeCount() const
{
    return PFormatManagerPrivate::instance().cellAt(d->from, d->to).edges.size();
}

PFormatGraphEdge mDllIfaceFmtConvPathElmC::alternative(int i) const
{
    const PFormatCell cell = PFormatManagerPrivate::instance().cellAt(d->from, d->to);
    return i >= 0 && i < cell.edges.size() ? cell.edges.at(i) : PFormatGraphEdge();
}

PFormatGraphEdge mDllIfaceFmtConvPathElmC::currentAlternative() const
{
    return alternative(d->alternative);
}

bool mDllIfaceFmtConvPathElmC::hasTransferOptionPages() const
{
    return d->transferPages.hasNode();
}

mDllIfaceOptionPageListC mDllIfaceFmtConvPathElmC::transferOptionPages()
{
    if (!d->transferPages.hasNode()) {
        metaTreePtrT pages = nullptr;
        const QString options = currentAlternative().options;
        if (!options.isEmpty()) {
            metaObjectC parsed(mzComStringC(options), true, false);
            if (metaTreePtrT found = metaTreeFindByKey(parsed.node(), mzComStringC("TRANSFEROPTPAGES"), 4))
                pages = metaTreeStore::deepCopy(found);
        }
        d->transferPages.setNode(pages ? pages : metaTreeStore::newName(QStringLiteral("OPTPAGES")), true);
    }
    return mDllIfaceOptionPageListC(d->transferPages.node(), false);
}

metaObjectC mDllIfaceFmtConvPathElmC::options() const
{
    return metaObjectC(d->extra.node(), false);
}

static void setFormats(mDllIfaceExecuteIOC &record, const PFormatKey &in, const PFormatKey &out)
{
    record.setINNAME(mzComStringC(in.name));
    record.setINMODE(in.mediaType);
    record.setNAME(mzComStringC(out.name));
    record.setOUTMODE(out.mediaType);
}

bool mDllIfaceFmtConvPathElmC::convert(mDllIfaceExecuteIOC &record)
{
    PFormatManagerPrivate &manager = PFormatManagerPrivate::instance();
    record.setTRANSFERMODE(0);

    metaTreePtrT out = record.getOUTPUTDATA();
    const bool located = metaTreeStore::isName(out)
                         && (metaTreeStore::text(out) == QLatin1String("FILE")
                             || metaTreeStore::text(out) == QLatin1String("DIR"));
    record.setOUTPUTLOCATION(located ? mDllIfaceFileNameC(out, false).getNAME() : mzComStringC(""));

    const PFormatKey in = inputFormat();
    const PFormatKey target = outputFormat();
    setFormats(record, in, target);

    mDllIfaceOptionPageListC pages = transferOptionPages();
    record.objCUSTOMDATA().objOPTIONS().objTRANSFEROPTPAGES().assignContent(pages.node(), true);

    const PFormatCell cell = manager.cellAt(d->from, d->to);
    const PFormatGraphEdge edge = currentAlternative();
    if (mzComLogEnabled(&s_pathLog, 10000)) {
        mzComLogWrite(&s_pathLog, 10000, __FILE__, Q_FUNC_INFO, __LINE__,
                      mzComStringC(QStringLiteral("%1 => %2 uses: %3").arg(in.name, target.name, edge.libraryKey)));
        for (int i = 0; i < cell.edges.size(); ++i) {
            mzComLogWrite(&s_pathLog, 10000, __FILE__, Q_FUNC_INFO, __LINE__,
                          mzComStringC(QStringLiteral("alt %1: %2, %3")
                                           .arg(i)
                                           .arg(cell.edges.at(i).libraryKey)
                                           .arg(cell.edges.at(i).cost)));
        }
    }
    return manager.runConvert(edge, record) == 1;
}

int mDllIfaceFmtConvPathElmC::testPrecond(mDllIfaceExecuteIOC *record)
{
    std::optional<mDllIfaceExecuteIOC> own;
    if (!record)
        own.emplace(1);
    mDllIfaceExecuteIOC &target = record ? *record : *own;
    target.setTRANSFERMODE(0);
    setFormats(target, inputFormat(), outputFormat());
    return PFormatManagerPrivate::instance().runTestPreCond(currentAlternative(), target);
}

bool mDllIfaceFmtConvPathElmC::detect(const QString &fileName)
{
    const PFormatGraphEdge edge = currentAlternative();
    if (!edge.detectMode)
        return false;
    mDllIfaceExecuteIOC record(1);
    mDllIfaceFileNameC file(0);
    file.setNAME(mzComStringC(fileName));
    record.setTRANSFERMODE(1);
    record.setINPUTDATA(file.node(), false);
    setFormats(record, inputFormat(), outputFormat());
    return PFormatManagerPrivate::instance().runConvert(edge, record) == 1;
}
