#pragma once
// An item model whose contents live in a script. Every question a view asks
// becomes a late-bound call of the method of the same name on the script
// object; the script announces its changes through the invokable methods
// (beginInsertRows and the rest, reset) and makes indexes with createIndex.
// Without a script object, or when a call fails, the model answers with
// Qt's empty values (no rows, no columns, no data).

#include "TavoCore/mzcom/mzComDispatch.h"

#include <QAbstractItemModel>

class PScriptableItemModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_CLASSINFO("FactoryType", "normal")
    Q_PROPERTY(mzIUnknownC data READ callbackObject WRITE setCallbackObject)

public:
    Q_INVOKABLE explicit PScriptableItemModel(QObject *parent = nullptr);
    ~PScriptableItemModel() override;

    // The script object; empty when there is none.
    mzIUnknownC callbackObject() const;
    // Holds the object's mzIDispatch (an object without one leaves the model
    // without script object) and resets the model.
    void setCallbackObject(const mzIUnknownC &object);
    void setCallbackObject(const mzIDispatchC &object);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    using QObject::parent;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    Q_INVOKABLE QModelIndex createIndex(int row, int column, int id) const;
    Q_INVOKABLE void beginInsertRows(const QModelIndex &parent, int first, int last);
    Q_INVOKABLE void endInsertRows();
    Q_INVOKABLE void beginRemoveRows(const QModelIndex &parent, int first, int last);
    Q_INVOKABLE void endRemoveRows();
    Q_INVOKABLE void beginInsertColumns(const QModelIndex &parent, int first, int last);
    Q_INVOKABLE void endInsertColumns();
    Q_INVOKABLE void beginRemoveColumns(const QModelIndex &parent, int first, int last);
    Q_INVOKABLE void endRemoveColumns();
    Q_INVOKABLE void reset();

private:
    // The script's answer; empty without script object or when the call failed.
    mzComVariantC call(const char *method, const mzComVariantArrayC &arguments) const;
    QModelIndex callForIndex(const char *method, const mzComVariantArrayC &arguments) const;
    int callForCount(const char *method, const QModelIndex &parent) const;

    // Calls on the script object change nothing the model could see, so the
    // const requests may make them.
    mutable mzIDispatchC m_script;
};
