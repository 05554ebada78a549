#include "TavoCore/mzcom/mzComBinary.h"

#include "TavoCore/mzcom/mzComService.h"

namespace {

class mzIBinaryServiceImpl : public mzComObjectT<mzIBinaryService>
{
public:
    unsigned create(QByteArray *&out) override
    {
        out = new QByteArray();
        return 0;
    }
    unsigned copy(const QByteArray &array, QByteArray *&out) override
    {
        out = new QByteArray(array);
        return 0;
    }
    unsigned fromData(const char *data, int length, QByteArray *&out) override
    {
        if (!data)
            out = new QByteArray();
        else
            out = new QByteArray(data, length > 0 ? length : 0);
        return 0;
    }
    unsigned destroy(QByteArray **array) override
    {
        if (array && *array) {
            delete *array;
            *array = nullptr;
        }
        return 0;
    }
    unsigned size(const QByteArray &array, int &out) override
    {
        out = int(array.size());
        return 0;
    }
    unsigned setData(QByteArray &array, const char *data, int length) override
    {
        array = data ? QByteArray(data, length > 0 ? length : 0) : QByteArray();
        return 0;
    }
    unsigned data(const QByteArray &array, const char *&out) override
    {
        out = array.constData();
        return 0;
    }
    unsigned fromQByteArray(const QByteArray &array, QByteArray *&out) override { return copy(array, out); }
    unsigned toQByteArray(const QByteArray &array, QByteArray &target) override
    {
        target = array;
        return 0;
    }
    unsigned assign(QByteArray &target, const QByteArray &source) override
    {
        target = source;
        return 0;
    }
};

inline mzIBinaryService *svc()
{
    return mzComGetBinaryService();
}

} // namespace

mzIBinaryService *mzComGetBinaryService()
{
    return mzComServiceSingletonT<mzIBinaryServiceImpl, mzIBinaryService>::get();
}

mzComBinaryC::mzComBinaryC() : m_bytes(nullptr)
{
    svc()->create(m_bytes);
}

mzComBinaryC::mzComBinaryC(const char *data, int length) : m_bytes(nullptr)
{
    svc()->fromData(data, length, m_bytes);
}

mzComBinaryC::mzComBinaryC(const mzComBinaryC &other) : m_bytes(nullptr)
{
    svc()->copy(*other.m_bytes, m_bytes);
}

mzComBinaryC::mzComBinaryC(const QByteArray &bytes) : m_bytes(nullptr)
{
    svc()->fromQByteArray(bytes, m_bytes);
}

mzComBinaryC::~mzComBinaryC()
{
    svc()->destroy(&m_bytes);
}

mzComBinaryC &mzComBinaryC::operator=(const mzComBinaryC &other)
{
    if (this != &other)
        svc()->assign(*m_bytes, *other.m_bytes);
    return *this;
}

mzComBinaryC &mzComBinaryC::operator=(const QByteArray &bytes)
{
    svc()->assign(*m_bytes, bytes);
    return *this;
}

QByteArray mzComBinaryC::toQByteArray() const
{
    QByteArray out;
    svc()->toQByteArray(*m_bytes, out);
    return out;
}

int mzComBinaryC::size() const
{
    int n = 0;
    svc()->size(*m_bytes, n);
    return n;
}
