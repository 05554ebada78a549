#pragma once
// What the script proxy and event mapper tests share: a script object that
// records the calls it gets, late-bound calls by name, and the value holders
// of the component model made available.

#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComValueHolder.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <QStringList>
#include <QVector>

#include <functional>

// A script object whose methods record their arguments and return what the
// reply function gives (0 when none is set).
class ScriptHandler : public mzComDispatchBaseC
{
public:
    struct Call {
        QString method;
        QVariantList args;
    };
    unsigned invokeByName(const mzComStringC &name, unsigned kind, const mzComVariantArrayC &args,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override
    {
        if (kind != mzComCallMethod)
            return 1;
        calls.append({name.toQString(), args.toQList()});
        if (!reply)
            return 0;
        return reply(name.toQString(), result, exception);
    }
    QStringList methods() const
    {
        QStringList names;
        for (const Call &c : calls)
            names << c.method;
        return names;
    }

    QVector<Call> calls;
    std::function<unsigned(const QString &, mzComVariantC &, mzComPtrT<mzIException> &)> reply;

    static ScriptHandler *make(mzComPtrT<mzIDispatch> &holder)
    {
        ScriptHandler *h = new ScriptHandler;
        holder = h->dispatchInterface();
        return h;
    }
};

struct ScriptCall {
    unsigned status;
    mzComVariantC result;
};

inline ScriptCall callMethod(const mzComPtrT<mzIDispatch> &object, const char *name, const QVariantList &args = {},
                             unsigned kind = mzComCallMethod)
{
    ScriptCall c{1, mzComVariantC()};
    mzComPtrT<mzIException> exception;
    c.status = object->invokeByName(mzComStringC(name), kind, mzComVariantArrayC(args), c.result, exception);
    return c;
}

// An argument that is a script object.
inline QVariant objectArgument(const mzComPtrT<mzIDispatch> &object)
{
    return mzComMakeObjectVariant(mzComPtrC(object));
}

// Value proxies keep their values in holders that the core module's service
// factory makes once the server runs.
inline void ensureValueHolders()
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
}
