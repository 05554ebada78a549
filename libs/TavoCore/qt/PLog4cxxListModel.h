#pragma once
// The table model behind the log window, and the process-wide manager that
// owns it. The log service of this library writes no records, so the model
// has its twelve columns and no rows.

#include <QAbstractTableModel>

class PLog4cxxListModel;
class PLog4cxxListModelPrivate;
class PLogAppenderManagerPrivate;

class PLogAppenderManager
{
public:
    // Made on first use; destroyed by the shutdown list.
    static PLogAppenderManager *instance();
    ~PLogAppenderManager();

    // Made on the first call; owned by the manager.
    PLog4cxxListModel *model();
    // Records received so far.
    qint64 recordCount() const;

private:
    friend struct PLogAppenderManagerCreate;
    PLogAppenderManager();
    Q_DISABLE_COPY(PLogAppenderManager)

    PLogAppenderManagerPrivate *d;
};

class PLog4cxxListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ~PLog4cxxListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The translated column titles for the horizontal display role.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;

    // The log window activates the model while it is shown; waiting records
    // are then taken in on the model's thread.
    void setActive(bool active);
    bool isActive() const;

public slots:
    // Takes waiting records into the model.
    void append();

private:
    friend class PLogAppenderManagerPrivate;
    explicit PLog4cxxListModel(PLogAppenderManagerPrivate *manager);
    Q_DISABLE_COPY(PLog4cxxListModel)

    PLog4cxxListModelPrivate *d;
};
