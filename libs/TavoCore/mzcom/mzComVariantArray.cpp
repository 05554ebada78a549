#include "TavoCore/mzcom/mzComVariantArray.h"

#include "TavoCore/mzcom/mzComService.h"

namespace {

class mzIVariantArrayServiceImpl : public mzComObjectT<mzIVariantArrayService>
{
public:
    unsigned create(QVariantList *&out) override
    {
        out = new QVariantList();
        return 0;
    }
    unsigned copy(const QVariantList &list, QVariantList *&out) override
    {
        out = new QVariantList(list);
        return 0;
    }
    unsigned destroy(QVariantList **list) override
    {
        if (list && *list) {
            delete *list;
            *list = nullptr;
        }
        return 0;
    }
    unsigned assign(QVariantList &target, const QVariantList &source) override
    {
        target = source;
        return 0;
    }
    unsigned resize(QVariantList &list, int count) override
    {
        if (count < 0)
            count = 0;
        if (list.size() > count)
            list.erase(list.begin() + count, list.end());
        while (list.size() < count)
            list.append(QVariant());
        return 0;
    }
    unsigned at(const QVariantList &list, int index, QVariant *&out) override
    {
        if (index < 0 || index >= list.size()) {
            out = new QVariant();
            return 1;
        }
        out = new QVariant(list.at(index));
        return 0;
    }
    unsigned setAt(QVariantList &list, int index, const QVariant &value) override
    {
        // Outside the list the caller broke its contract; nothing is written.
        if (index < 0 || index >= list.size())
            return 1;
        list[index] = value;
        return 0;
    }
    unsigned count(const QVariantList &list, int &out) override
    {
        out = int(list.size());
        return 0;
    }
    unsigned append(QVariantList &list, const QVariant &value) override
    {
        list.append(value);
        return 0;
    }
    unsigned prepend(QVariantList &list, const QVariant &value) override
    {
        list.prepend(value);
        return 0;
    }
    unsigned fromQList(const QVariantList &list, QVariantList *&out) override { return copy(list, out); }
    unsigned assignQList(QVariantList &target, const QVariantList &source) override
    {
        return assign(target, source);
    }
    unsigned toQList(const QVariantList &list, QVariantList &target) override
    {
        target = list;
        return 0;
    }
    unsigned mid(const QVariantList &list, int position, int count, QVariantList *&out) override
    {
        if (position < 0 || position > list.size()) {
            out = new QVariantList();
            return 1;
        }
        out = new QVariantList(list.mid(position, count < 0 ? -1 : count));
        return 0;
    }
    unsigned clear(QVariantList &list) override
    {
        list.clear();
        return 0;
    }
    unsigned insert(QVariantList &list, int position, const QVariant &value) override
    {
        if (position <= 0)
            list.prepend(value);
        else if (position >= list.size())
            list.append(value);
        else
            list.insert(position, value);
        return 0;
    }
    unsigned removeAt(QVariantList &list, int position) override
    {
        if (position >= 0 && position < list.size())
            list.removeAt(position);
        return 0;
    }
};

inline mzIVariantArrayService *svc()
{
    return mzComGetVariantArrayService();
}

} // namespace

mzIVariantArrayService *mzComGetVariantArrayService()
{
    return mzComServiceSingletonT<mzIVariantArrayServiceImpl, mzIVariantArrayService>::get();
}

mzComVariantArrayC::mzComVariantArrayC() : m_list(nullptr)
{
    svc()->create(m_list);
}

mzComVariantArrayC::mzComVariantArrayC(const mzComVariantArrayC &other) : m_list(nullptr)
{
    svc()->copy(*other.m_list, m_list);
}

mzComVariantArrayC::mzComVariantArrayC(const QVariantList &list) : m_list(nullptr)
{
    svc()->fromQList(list, m_list);
}

mzComVariantArrayC::~mzComVariantArrayC()
{
    svc()->destroy(&m_list);
}

mzComVariantArrayC &mzComVariantArrayC::operator=(const mzComVariantArrayC &other)
{
    if (this != &other)
        svc()->assign(*m_list, *other.m_list);
    return *this;
}

mzComVariantArrayC &mzComVariantArrayC::operator=(const QVariantList &list)
{
    svc()->assignQList(*m_list, list);
    return *this;
}

void mzComVariantArrayC::resize(int count)
{
    svc()->resize(*m_list, count);
}

int mzComVariantArrayC::count() const
{
    int n = 0;
    svc()->count(*m_list, n);
    return n;
}

void mzComVariantArrayC::clear()
{
    svc()->clear(*m_list);
}

void mzComVariantArrayC::append(const mzComVariantC &value)
{
    svc()->append(*m_list, value.constQVariant());
}

void mzComVariantArrayC::prepend(const mzComVariantC &value)
{
    svc()->prepend(*m_list, value.constQVariant());
}

void mzComVariantArrayC::insert(int position, const mzComVariantC &value)
{
    svc()->insert(*m_list, position, value.constQVariant());
}

void mzComVariantArrayC::removeAt(int position)
{
    svc()->removeAt(*m_list, position);
}

mzComVariantArrayC mzComVariantArrayC::mid(int position, int count) const
{
    QVariantList *out = nullptr;
    svc()->mid(*m_list, position, count, out);
    mzComVariantArrayC result(*out);
    svc()->destroy(&out);
    return result;
}

mzComVariantArrayRefC mzComVariantArrayC::operator[](int index)
{
    return mzComVariantArrayRefC(m_list, index);
}

mzComVariantC mzComVariantArrayC::at(int index) const
{
    return mzComVariantC(at(m_list, index));
}

QVariantList mzComVariantArrayC::toQList() const
{
    QVariantList out;
    svc()->toQList(*m_list, out);
    return out;
}

QStringList mzComVariantArrayC::toStringList() const
{
    QStringList out;
    const QVariantList list = toQList();
    out.reserve(list.size());
    for (const QVariant &v : list)
        out.append(v.toString());
    return out;
}

QVariant mzComVariantArrayC::at(const QVariantList *list, int index)
{
    QVariant *v = nullptr;
    svc()->at(*list, index, v);
    QVariant result = *v;
    delete v;
    return result;
}

mzComVariantArrayRefC::mzComVariantArrayRefC(QVariantList *list, int index)
    : mzComVariantC(mzComVariantArrayC::at(list, index)), m_list(list), m_index(index)
{
}

mzComVariantArrayRefC &mzComVariantArrayRefC::operator=(const mzComVariantC &value)
{
    svc()->setAt(*m_list, m_index, value.constQVariant());
    QVariant *stored = nullptr;
    svc()->at(*m_list, m_index, stored);
    mzComVariantC::operator=(*stored);
    delete stored;
    return *this;
}

mzComVariantArrayC stringListToVariantArray(const QStringList &list)
{
    mzComVariantArrayC array;
    for (const QString &s : list)
        array.append(mzComVariantC(s));
    return array;
}
