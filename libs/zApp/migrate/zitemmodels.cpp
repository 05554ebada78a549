#include "zApp/migrate/zitemmodels.h"

#include <QComboBox>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

QSortFilterProxyModel *makeSortedModel(QObject *parent, QAbstractItemModel *source)
{
    QSortFilterProxyModel *proxy = new QSortFilterProxyModel(parent);
    proxy->setSourceModel(source);
    proxy->setDynamicSortFilter(true);
    proxy->setSortLocaleAware(true);
    proxy->sort(0, Qt::AscendingOrder);
    return proxy;
}

void ensureListModel(QListView *view, bool sorted)
{
    if (!view || view->model())
        return;
    QStandardItemModel *model = new QStandardItemModel(0, 1, view);
    if (sorted)
        view->setModel(makeSortedModel(view, model));
    else
        view->setModel(model);
}

void makeSortedComboModel(QComboBox *combo)
{
    if (!combo)
        return;
    QStandardItemModel *model = new QStandardItemModel(0, 1, combo);
    combo->setModel(makeSortedModel(combo, model));
}
