#pragma once
// Item models that the widget hook-up installs on list views and combo boxes.

class QAbstractItemModel;
class QComboBox;
class QListView;
class QObject;
class QSortFilterProxyModel;

// A proxy owned by parent that keeps the source sorted by column 0,
// ascending, locale-aware and dynamically.
QSortFilterProxyModel *makeSortedModel(QObject *parent, QAbstractItemModel *source);
// Gives a view without a model an empty one-column model (sorted on request);
// a view that has a model is left alone.
void ensureListModel(QListView *view, bool sorted);
void makeSortedComboModel(QComboBox *combo);
