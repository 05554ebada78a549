#pragma once
// The charset converter services for scripts and component-model callers:
// the factory (creation id "qrvtools.charsetconvert") lists the charsets of
// Qt's codec registry, tests a name and opens converters; a converter turns
// text from one charset into another. Names are those of the registry, the
// library's "HTML" and "HTMLWITHTAGS" among them; "UNICODE" means no
// conversion on that side and an empty name the locale's charset.

#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/proxyObject.h"
#include "TavoCore/qt/PCharsetConversion.h"

#include <QByteArray>

struct mzICharsetConverter : mzIUnknown {
    MZCOM_INTERFACE(mzICharsetConverter)
    // Nothing to reset: a converter keeps no state between conversions.
    virtual unsigned reset() = 0;
    // Strings carry bytes as characters U+0000..U+00FF on a side with a codec.
    virtual unsigned convertString(const mzComStringC &in, mzComStringC &out) = 0;
    virtual unsigned convertBytes(const QByteArray &in, QByteArray &out) = 0;
    // Status 1 when the source (target) side has no codec.
    virtual unsigned toUnicode(const QByteArray &in, mzComStringC &out) = 0;
    virtual unsigned fromUnicode(const mzComStringC &in, QByteArray &out) = 0;

protected:
    ~mzICharsetConverter() = default;
};

struct mzICharsetFactory : mzIUnknown {
    MZCOM_INTERFACE(mzICharsetFactory)
    // Appends the name of every codec of the registry.
    virtual unsigned availableCharsets(mzComVariantArrayC &out) = 0;
    virtual unsigned localeCharset(mzComStringC &out) = 0;
    // Status 1, and no converter, when neither name gives a codec.
    virtual unsigned openConverter(const mzComStringC &source, const mzComStringC &target,
                                   mzComPtrT<mzICharsetConverter> &out) = 0;

protected:
    ~mzICharsetFactory() = default;
};

class prxCharsetConverterC : public proxyObjectC, public mzICharsetConverter
{
public:
    explicit prxCharsetConverterC(const PCharsetConversion &conversion);
    ~prxCharsetConverterC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return proxyObjectC::addRef(); }
    unsigned release() override { return proxyObjectC::release(); }

    unsigned reset() override;
    unsigned convertString(const mzComStringC &in, mzComStringC &out) override;
    unsigned convertBytes(const QByteArray &in, QByteArray &out) override;
    unsigned toUnicode(const QByteArray &in, mzComStringC &out) override;
    unsigned fromUnicode(const mzComStringC &in, QByteArray &out) override;

    const PCharsetConversion &conversion() const { return m_conversion; }
    const proxyClassInfoS *classTable() const override;
    static const proxyClassInfoS s_classInfo;

private:
    const PCharsetConversion m_conversion;
};

class prxCharsetFactoryC : public proxyObjectC, public mzICharsetFactory
{
public:
    prxCharsetFactoryC();
    ~prxCharsetFactoryC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return proxyObjectC::addRef(); }
    unsigned release() override { return proxyObjectC::release(); }

    unsigned availableCharsets(mzComVariantArrayC &out) override;
    unsigned localeCharset(mzComStringC &out) override;
    unsigned openConverter(const mzComStringC &source, const mzComStringC &target,
                           mzComPtrT<mzICharsetConverter> &out) override;

    // A new converter between the two charsets, or null when neither has a codec.
    static prxCharsetConverterC *createConverter(const QString &source, const QString &target);

    const proxyClassInfoS *classTable() const override;
    static proxyObjectC *create();
    static const proxyClassInfoS s_classInfo;
};
