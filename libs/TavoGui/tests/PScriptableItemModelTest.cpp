// The scriptable item model: every request is a late-bound call of the
// script object's method of the same name, and its answer is converted.

#include "TavoGui/proxy/PScriptableItemModel.h"

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace {

// A script object whose methods are set by the test; it records every call.
class Script : public mzComDispatchBaseC
{
public:
    using Method = std::function<mzComVariantC(const QVariantList &)>;

    unsigned invokeByName(const mzComStringC &name, unsigned kind, const mzComVariantArrayC &args,
                          mzComVariantC &result, mzComPtrT<mzIException> &) override
    {
        QVariantList arguments;
        for (int i = 0; i < args.count(); ++i)
            arguments << args.at(i).toQVariant();
        calls << Call{name.toQString(), kind, arguments};
        const auto method = methods.constFind(name.toQString());
        if (method == methods.constEnd())
            return 4; // no such member
        if (!*method)
            return 1; // the method fails
        result = (*method)(arguments);
        return 0;
    }

    struct Call
    {
        QString name;
        unsigned kind;
        QVariantList arguments;
    };
    QHash<QString, Method> methods;
    QList<Call> calls;
};

Script::Method answer(const mzComVariantC &value)
{
    return [value](const QVariantList &) { return value; };
}

struct ScriptedModel {
    ScriptedModel() : script(new Script), holder(script->unknownInterface()) {}
    void install() { model.setCallbackObject(mzIUnknownC(holder)); }
    Script *script;
    mzComPtrC holder;
    PScriptableItemModel model;
};

} // namespace

TEST(PScriptableItemModel, WithoutScriptObjectTheModelIsEmpty)
{
    PScriptableItemModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.hasChildren());
    EXPECT_FALSE(model.index(0, 0).isValid());
    EXPECT_FALSE(model.parent(model.createIndex(0, 0, 1)).isValid());
    EXPECT_EQ(model.flags(model.createIndex(0, 0, 1)), Qt::NoItemFlags);
    EXPECT_FALSE(model.data(model.createIndex(0, 0, 1)).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    model.sort(0);
    EXPECT_TRUE(model.callbackObject().isNull());
}

TEST(PScriptableItemModel, InstallingTheScriptResetsTheModel)
{
    ScriptedModel m;
    m.script->methods[QStringLiteral("rowCount")] = answer(mzComVariantC(3));
    m.script->methods[QStringLiteral("columnCount")] = answer(mzComVariantC(2));
    QSignalSpy resets(&m.model, &QAbstractItemModel::modelReset);

    // Through the property, as scripts set it.
    ASSERT_TRUE(m.model.setProperty("data", QVariant::fromValue(mzIUnknownC(m.holder))));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.model.property("data").value<mzIUnknownC>().get(), m.holder.get());
    EXPECT_EQ(m.model.rowCount(), 3);
    EXPECT_EQ(m.model.columnCount(), 2);

    // The requests are method calls with the parent index as argument.
    const QModelIndex parent = m.model.createIndex(1, 0, 7);
    m.model.rowCount(parent);
    const Script::Call &call = m.script->calls.last();
    EXPECT_EQ(call.name, QLatin1String("rowCount"));
    EXPECT_EQ(call.kind, 1u);
    ASSERT_EQ(call.arguments.size(), 1);
    EXPECT_EQ(call.arguments.at(0).value<QModelIndex>(), parent);

    // An object that answers no late-bound calls leaves the model without script.
    m.model.setCallbackObject(mzIUnknownC());
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(m.model.rowCount(), 0);
}

TEST(PScriptableItemModel, AnswersAreConverted)
{
    ScriptedModel m;
    m.install();
    struct Count
    {
        mzComVariantC value;
        int rows;
    } counts[] = {{mzComVariantC(2.9), 2}, {mzComVariantC("4"), 4}, {mzComVariantC("abc"), 0}, {mzComVariantC(), 0}};
    for (const Count &c : counts) {
        m.script->methods[QStringLiteral("rowCount")] = answer(c.value);
        EXPECT_EQ(m.model.rowCount(), c.rows) << c.value.toDisplayString().toQString().toStdString();
    }

    const QModelIndex item = m.model.createIndex(0, 0, 1);
    m.script->methods[QStringLiteral("flags")] = answer(mzComVariantC(33));
    EXPECT_EQ(m.model.flags(item), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m.script->methods[QStringLiteral("flags")] = answer(mzComVariantC(33.0));
    EXPECT_EQ(m.model.flags(item), Qt::NoItemFlags);

    m.script->methods[QStringLiteral("hasChildren")] = answer(mzComVariantC(true));
    EXPECT_TRUE(m.model.hasChildren());

    // index and parent: only a model index counts.
    m.script->methods[QStringLiteral("index")] = [&m](const QVariantList &args) {
        return mzComVariantC(QVariant::fromValue(m.model.createIndex(args.at(0).toInt(), args.at(1).toInt(), 42)));
    };
    const QModelIndex made = m.model.index(2, 1);
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made.row(), 2);
    EXPECT_EQ(made.column(), 1);
    EXPECT_EQ(made.internalId(), 42u);
    m.script->methods[QStringLiteral("index")] = answer(mzComVariantC(5));
    EXPECT_FALSE(m.model.index(0, 0).isValid());

    m.script->methods[QStringLiteral("data")] = [](const QVariantList &args) {
        return mzComVariantC(QStringLiteral("role %1").arg(args.at(1).toInt()));
    };
    EXPECT_EQ(m.model.data(item, Qt::ToolTipRole).toString(), QStringLiteral("role 3"));

    m.model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(m.script->calls.last().name, QLatin1String("sort"));
    EXPECT_EQ(m.script->calls.last().arguments, QVariantList({1, 1}));
}

TEST(PScriptableItemModel, HeaderDataPassesThreeIntegers)
{
    ScriptedModel m;
    m.install();
    m.script->methods[QStringLiteral("headerData")] = answer(mzComVariantC(QStringLiteral("Name")));
    EXPECT_EQ(m.model.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    const Script::Call &call = m.script->calls.last();
    EXPECT_EQ(call.name, QLatin1String("headerData"));
    EXPECT_EQ(call.arguments, QVariantList({2, 2, 0}));

    // A failing method and a missing one give the empty value.
    m.script->methods[QStringLiteral("headerData")] = nullptr;
    EXPECT_FALSE(m.model.headerData(0, Qt::Horizontal).isValid());
    m.script->methods.remove(QStringLiteral("headerData"));
    EXPECT_FALSE(m.model.headerData(0, Qt::Horizontal).isValid());
}
