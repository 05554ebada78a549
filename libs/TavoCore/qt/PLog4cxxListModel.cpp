#include "TavoCore/qt/PLog4cxxListModel.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"
#include "TavoCore/translate/ptranslate.h"

#include <QStringList>

namespace {
const char *const kColumnTitles[] = {
    "ID",        "Zeit",        "Hochauflösender Zähler", "Prozess ID", "Thread ID", "Loglevel",
    "Loggername", "Klasse",     "Methode",                "Dateiname",  "Zeile",     "Lognachricht",
};
} // namespace

class PLogAppenderManagerPrivate : public PPrivateData<PLogAppenderManager>
{
public:
    using PPrivateData::PPrivateData;
    ~PLogAppenderManagerPrivate() override { delete model; }

    PLog4cxxListModel *createModel() { return new PLog4cxxListModel(this); }

    PRecursiveMutex lock;
    PLog4cxxListModel *model = nullptr;
    qint64 recordCount = 0;
};

class PLog4cxxListModelPrivate : public PPrivateData<PLog4cxxListModel>
{
public:
    PLog4cxxListModelPrivate(PLog4cxxListModel *owner, PLogAppenderManagerPrivate *manager)
        : PPrivateData(owner), manager(manager)
    {
        for (const char *title : kColumnTitles)
            titles.append(translateText(QString::fromUtf8(title), QStringLiteral("npordoscope")));
    }

    PLogAppenderManagerPrivate *manager;
    qint64 shownCount = -1;
    int rowCount = 0;
    bool active = false;
    QStringList titles;
};

// ------------------------------------------------------------ PLogAppenderManager

struct PLogAppenderManagerCreate {
    static PLogAppenderManager *create() { return new PLogAppenderManager(); }
};

using PLogAppenderManagerInstance =
    mzComLazyInstanceT<PLogAppenderManager, 0, PLogAppenderManager, PLogAppenderManagerCreate>;

PLogAppenderManager *PLogAppenderManager::instance()
{
    return PLogAppenderManagerInstance::instance();
}

PLogAppenderManager::PLogAppenderManager() : d(new PLogAppenderManagerPrivate(this)) {}

PLogAppenderManager::~PLogAppenderManager()
{
    delete d;
}

PLog4cxxListModel *PLogAppenderManager::model()
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->model)
        d->model = d->createModel();
    return d->model;
}

qint64 PLogAppenderManager::recordCount() const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->recordCount;
}

// -------------------------------------------------------------- PLog4cxxListModel

PLog4cxxListModel::PLog4cxxListModel(PLogAppenderManagerPrivate *manager)
    : d(new PLog4cxxListModelPrivate(this, manager))
{
}

PLog4cxxListModel::~PLog4cxxListModel()
{
    delete d;
}

int PLog4cxxListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    PRecursiveMutexLocker locker(&d->manager->lock);
    return d->rowCount;
}

int PLog4cxxListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->titles.size());
}

QVariant PLog4cxxListModel::data(const QModelIndex &, int) const
{
    return QVariant();
}

QVariant PLog4cxxListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < d->titles.size())
        return d->titles.at(section);
    return QVariant();
}

bool PLog4cxxListModel::canFetchMore(const QModelIndex &) const
{
    return false;
}

void PLog4cxxListModel::setActive(bool active)
{
    PRecursiveMutexLocker locker(&d->manager->lock);
    d->active = active;
    if (d->manager->recordCount - d->shownCount - 1 > 0)
        QMetaObject::invokeMethod(this, "append", Qt::AutoConnection);
}

bool PLog4cxxListModel::isActive() const
{
    PRecursiveMutexLocker locker(&d->manager->lock);
    return d->active;
}

void PLog4cxxListModel::append()
{
    // The log service delivers no records: nothing is waiting.
    PRecursiveMutexLocker locker(&d->manager->lock);
    d->shownCount = d->manager->recordCount - 1;
}
