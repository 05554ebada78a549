#pragma once
// mzComBinaryC, the byte-array value of the component model: a handle of one
// QByteArray that the process-wide binary service made. Copies share the
// bytes until either changes.

#include "TavoCore/mzcom/mzComBase.h"

#include <QByteArray>
#include <QMetaType>

struct mzIBinaryService : mzIUnknown {
    MZCOM_INTERFACE(mzIBinaryService)
    virtual unsigned create(QByteArray *&out) = 0;
    virtual unsigned copy(const QByteArray &array, QByteArray *&out) = 0;
    // A null pointer gives a null array, a length of 0 or below an empty one.
    virtual unsigned fromData(const char *data, int length, QByteArray *&out) = 0;
    virtual unsigned destroy(QByteArray **array) = 0;
    virtual unsigned size(const QByteArray &array, int &out) = 0;
    virtual unsigned setData(QByteArray &array, const char *data, int length) = 0;
    virtual unsigned data(const QByteArray &array, const char *&out) = 0;
    virtual unsigned fromQByteArray(const QByteArray &array, QByteArray *&out) = 0;
    virtual unsigned toQByteArray(const QByteArray &array, QByteArray &target) = 0;
    virtual unsigned assign(QByteArray &target, const QByteArray &source) = 0;

protected:
    ~mzIBinaryService() = default;
};

mzIBinaryService *mzComGetBinaryService();

class mzComBinaryC
{
public:
    mzComBinaryC();
    mzComBinaryC(const char *data, int length);
    mzComBinaryC(const mzComBinaryC &other);
    mzComBinaryC(const QByteArray &bytes);
    ~mzComBinaryC();

    mzComBinaryC &operator=(const mzComBinaryC &other);
    mzComBinaryC &operator=(const QByteArray &bytes);

    QByteArray toQByteArray() const;
    int size() const;
    const QByteArray &constBytes() const { return *m_bytes; }
    QByteArray &bytes() { return *m_bytes; }

private:
    QByteArray *m_bytes;
};
