#pragma once
// mzComVariantArrayC: an implicitly shared list of variants, a handle of one
// QVariantList that the process-wide array service made.

#include "TavoCore/mzcom/mzComVariant.h"

#include <QList>

struct mzIVariantArrayService : mzIUnknown {
    MZCOM_INTERFACE(mzIVariantArrayService)
    virtual unsigned create(QVariantList *&out) = 0;
    virtual unsigned copy(const QVariantList &list, QVariantList *&out) = 0;
    virtual unsigned destroy(QVariantList **list) = 0;
    virtual unsigned assign(QVariantList &target, const QVariantList &source) = 0;
    // Cuts from the end or appends empty variants.
    virtual unsigned resize(QVariantList &list, int count) = 0;
    // A copy of the element; outside the list an empty variant and status 1.
    virtual unsigned at(const QVariantList &list, int index, QVariant *&out) = 0;
    virtual unsigned setAt(QVariantList &list, int index, const QVariant &value) = 0;
    virtual unsigned count(const QVariantList &list, int &out) = 0;
    virtual unsigned append(QVariantList &list, const QVariant &value) = 0;
    virtual unsigned prepend(QVariantList &list, const QVariant &value) = 0;
    virtual unsigned fromQList(const QVariantList &list, QVariantList *&out) = 0;
    virtual unsigned assignQList(QVariantList &target, const QVariantList &source) = 0;
    virtual unsigned toQList(const QVariantList &list, QVariantList &target) = 0;
    // count below 0: to the end; cut at the end.
    virtual unsigned mid(const QVariantList &list, int position, int count, QVariantList *&out) = 0;
    virtual unsigned clear(QVariantList &list) = 0;
    // At or below 0 inserts at the front, at or past the end appends.
    virtual unsigned insert(QVariantList &list, int position, const QVariant &value) = 0;
    // Outside the list nothing happens.
    virtual unsigned removeAt(QVariantList &list, int position) = 0;

protected:
    ~mzIVariantArrayService() = default;
};

mzIVariantArrayService *mzComGetVariantArrayService();

class mzComVariantArrayRefC;

class mzComVariantArrayC
{
public:
    mzComVariantArrayC();
    mzComVariantArrayC(const mzComVariantArrayC &other);
    mzComVariantArrayC(const QVariantList &list);
    ~mzComVariantArrayC();

    mzComVariantArrayC &operator=(const mzComVariantArrayC &other);
    mzComVariantArrayC &operator=(const QVariantList &list);

    void resize(int count);
    int count() const;
    bool isEmpty() const { return count() == 0; }
    void clear();
    void append(const mzComVariantC &value);
    void prepend(const mzComVariantC &value);
    void insert(int position, const mzComVariantC &value);
    void removeAt(int position);
    mzComVariantArrayC mid(int position, int count = -1) const;

    // An index outside the list reads as an empty variant.
    mzComVariantArrayRefC operator[](int index);
    mzComVariantC at(int index) const;

    QVariantList toQList() const;
    QStringList toStringList() const;
    const QVariantList &constList() const { return *m_list; }

private:
    friend class mzComVariantArrayRefC;
    // A copy of the element of a list, empty outside it.
    static QVariant at(const QVariantList *list, int index);
    QVariantList *m_list;
};
Q_DECLARE_METATYPE(mzComVariantArrayC)

// An element of an array: reads like a variant; assigning writes the element
// and the reference then shows the stored value. The index must lie inside
// the list for assignment.
class mzComVariantArrayRefC : public mzComVariantC
{
public:
    mzComVariantArrayRefC(QVariantList *list, int index);
    mzComVariantArrayRefC &operator=(const mzComVariantC &value);

private:
    QVariantList *m_list;
    int m_index;
};

// One string variant per element, in order.
mzComVariantArrayC stringListToVariantArray(const QStringList &list);
