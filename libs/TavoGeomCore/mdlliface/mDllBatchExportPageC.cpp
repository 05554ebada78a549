#include "TavoGeomCore/mdlliface/mDllBatchExportPageC.h"

#include "TavoCore/mzcom/mzComAtomic.h"

#include <QList>

namespace S = metaTreeStore;

namespace {

// Append-only, in registration order. Registration happens during static
// initialisation and later calls only read, so the list needs no lock; its
// creation is guarded by the lazy instance's state word.
class builtinOptionPagesC
{
public:
    ~builtinOptionPagesC()
    {
        for (const Entry &entry : std::as_const(m_pages)) {
            if (entry.owned)
                S::freeNode(entry.node);
        }
    }

    void add(metaTreePtrT node, bool owned) { m_pages.append({node, owned}); }
    metaTreePtrT find(const QString &id) const
    {
        for (const Entry &entry : m_pages) {
            const metaTreePtrT idNode = metaObjectC(entry.node, false).findChild(mzComStringC("ID"));
            if (idNode && metaObjStrC(idNode, false).get().qString() == id)
                return entry.node;
        }
        return nullptr;
    }

private:
    struct Entry {
        metaTreePtrT node;
        bool owned;
    };
    QList<Entry> m_pages;
};

// Dropped with the component model's shutdown; a later use starts empty.
using builtinOptionPages = mzComLazyInstanceT<builtinOptionPagesC, 1000>;

const bool s_batchExportRegistered = [] {
    registerBuiltinOptionPage(mDllBatchExportPageC());
    return true;
}();

} // namespace

mDllBatchExportPageC::mDllBatchExportPageC() : mDllIfaceOptionPageC(S::newName(QStringLiteral("OPTPAGE")), true)
{
    fillDefaults();
}

mDllBatchExportPageC::mDllBatchExportPageC(metaTreePtrT node, bool owns) : mDllIfaceOptionPageC(node, owns)
{
    if (!hasID())
        fillDefaults();
}

void mDllBatchExportPageC::fillDefaults()
{
    if (!hasNode())
        return;
    setMODULE(mzComStringC("npordoscope"));
    setID(mzComStringC(pageId()));
    setDESC(mzComStringC("Batch Export"));
    setPRIORITY(0);

    struct Option {
        const char *id;
        const char *desc;
        const char *type;
        double value;
        bool hidden;
    };
    static const Option options[] = {
        {"batchmode", "Meldungen im CAD-System unterdrücken", "bool", 0, false},
        {"batchrestartlimit", "Anzahl Teile vor Neustart", "int", 100, false},
        {"batchtimeout", "Maximale Verarbeitungszeit für einen Schritt (Sekunden)", "int", 180, false},
        {"batchallcadformats", "Auf alle CAD-Formate anwenden", "bool", 1, true},
    };
    for (const Option &o : options) {
        mDllIfaceOptItemC item = addOption(QString::fromLatin1(o.id));
        item.setDESC(mzComStringC(QString::fromUtf8(o.desc)));
        item.setTYP(mzComStringC(o.type));
        item.setGROUP(mzComStringC(QString()));
        item.setValue(o.value);
        if (o.hidden)
            item.setHIG(1);
    }
    mDllIfaceOptShowInAppC apps = objSHOWINAPP();
    apps.appendStringValue(mzComStringC("Ordokeep"));
    apps.appendStringValue(mzComStringC("Ordoflux"));
}

void registerBuiltinOptionPage(const mDllIfaceOptionPageC &page)
{
    if (!page.hasNode())
        return;
    if (page.ownsNode())
        builtinOptionPages::instance()->add(S::deepCopy(page.node()), true);
    else
        builtinOptionPages::instance()->add(page.node(), false);
}

mDllIfaceOptionPageC findBuiltinOptionPage(const QString &id)
{
    const metaTreePtrT found = builtinOptionPages::instance()->find(id);
    return found ? mDllIfaceOptionPageC(S::deepCopy(found), true) : mDllIfaceOptionPageC();
}
