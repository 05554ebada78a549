#include "TavoGui/proxy/PScriptableItemModel.h"

#include "TavoGeomCore/meshlib/schemaProxyRoutines.h"

namespace {

mzComVariantArrayC arguments(std::initializer_list<mzComVariantC> values)
{
    mzComVariantArrayC array;
    for (const mzComVariantC &value : values)
        array.append(value);
    return array;
}

mzComVariantC indexArgument(const QModelIndex &index)
{
    return mzComVariantC(QVariant::fromValue(index));
}

// Only whole numbers and booleans count as flags; a floating answer gives none.
bool isFlagsType(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

PScriptableItemModel::PScriptableItemModel(QObject *parent) : QAbstractItemModel(parent) {}

PScriptableItemModel::~PScriptableItemModel() = default;

mzIUnknownC PScriptableItemModel::callbackObject() const
{
    if (m_script.isNull())
        return mzIUnknownC();
    mzComPtrC object;
    m_script.dispatch()->queryInterface(mzIUnknown::interfaceId(), object);
    return mzIUnknownC(object);
}

void PScriptableItemModel::setCallbackObject(const mzIUnknownC &object)
{
    setCallbackObject(mzIDispatchC(static_cast<const mzComPtrC &>(object)));
}

void PScriptableItemModel::setCallbackObject(const mzIDispatchC &object)
{
    m_script = object;
    reset();
}

mzComVariantC PScriptableItemModel::call(const char *method, const mzComVariantArrayC &args) const
{
    // _invoke would leave "Empty Object" as the thread's last error; a model
    // without script object simply has nothing to say.
    if (m_script.isNull())
        return mzComVariantC();
    return m_script._invoke(mzComStringC(method), args);
}

QModelIndex PScriptableItemModel::callForIndex(const char *method, const mzComVariantArrayC &args) const
{
    const QVariant value = call(method, args).toQVariant();
    if (value.metaType() == QMetaType::fromType<QModelIndex>())
        return value.value<QModelIndex>();
    return QModelIndex();
}

int PScriptableItemModel::callForCount(const char *method, const QModelIndex &parent) const
{
    // A converting read: 2.9 counts 2, "4" counts 4; no number counts 0.
    int count = 0;
    if (call(method, arguments({indexArgument(parent)})).getExt(count) != 0)
        return 0;
    return count;
}

QModelIndex PScriptableItemModel::index(int row, int column, const QModelIndex &parent) const
{
    return callForIndex("index", arguments({mzComVariantC(row), mzComVariantC(column), indexArgument(parent)}));
}

QModelIndex PScriptableItemModel::parent(const QModelIndex &child) const
{
    return callForIndex("parent", arguments({indexArgument(child)}));
}

int PScriptableItemModel::rowCount(const QModelIndex &parent) const
{
    return callForCount("rowCount", parent);
}

int PScriptableItemModel::columnCount(const QModelIndex &parent) const
{
    return callForCount("columnCount", parent);
}

bool PScriptableItemModel::hasChildren(const QModelIndex &parent) const
{
    bool children = false;
    if (call("hasChildren", arguments({indexArgument(parent)})).getExt(children) != 0)
        return false;
    return children;
}

QVariant PScriptableItemModel::data(const QModelIndex &index, int role) const
{
    return call("data", arguments({indexArgument(index), mzComVariantC(role)})).derefObject().toQVariant();
}

QVariant PScriptableItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (m_script.isNull())
        return QVariant();
    return invokeDispatchMethod(m_script, mzComStringC("headerData"), section, int(orientation), role)
            .derefObject()
            .toQVariant();
}

Qt::ItemFlags PScriptableItemModel::flags(const QModelIndex &index) const
{
    const QVariant value = call("flags", arguments({indexArgument(index)})).derefObject().toQVariant();
    if (!isFlagsType(value))
        return Qt::NoItemFlags;
    return Qt::ItemFlags(value.toInt());
}

void PScriptableItemModel::sort(int column, Qt::SortOrder order)
{
    call("sort", arguments({mzComVariantC(column), mzComVariantC(int(order))}));
}

QModelIndex PScriptableItemModel::createIndex(int row, int column, int id) const
{
    return QAbstractItemModel::createIndex(row, column, quintptr(id));
}

void PScriptableItemModel::beginInsertRows(const QModelIndex &parent, int first, int last)
{
    QAbstractItemModel::beginInsertRows(parent, first, last);
}

void PScriptableItemModel::endInsertRows()
{
    QAbstractItemModel::endInsertRows();
}

void PScriptableItemModel::beginRemoveRows(const QModelIndex &parent, int first, int last)
{
    QAbstractItemModel::beginRemoveRows(parent, first, last);
}

void PScriptableItemModel::endRemoveRows()
{
    QAbstractItemModel::endRemoveRows();
}

void PScriptableItemModel::beginInsertColumns(const QModelIndex &parent, int first, int last)
{
    QAbstractItemModel::beginInsertColumns(parent, first, last);
}

void PScriptableItemModel::endInsertColumns()
{
    QAbstractItemModel::endInsertColumns();
}

void PScriptableItemModel::beginRemoveColumns(const QModelIndex &parent, int first, int last)
{
    QAbstractItemModel::beginRemoveColumns(parent, first, last);
}

void PScriptableItemModel::endRemoveColumns()
{
    QAbstractItemModel::endRemoveColumns();
}

void PScriptableItemModel::reset()
{
    beginResetModel();
    endResetModel();
}
