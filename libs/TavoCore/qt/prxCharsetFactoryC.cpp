#include "TavoCore/qt/prxCharsetFactoryC.h"

#include "TavoCore/mzcom/proxyFactory.h"

#include <QTextCodec>

namespace {

prxCharsetFactoryC *factoryOf(void *object)
{
    return static_cast<prxCharsetFactoryC *>(static_cast<proxyObjectC *>(object));
}

prxCharsetConverterC *converterOf(void *object)
{
    return static_cast<prxCharsetConverterC *>(static_cast<proxyObjectC *>(object));
}

// --- prxCharsetFactoryC

PRX_HANDLER(availableCharsetsMember)
{
    *types = proxyTypeList<mzComVariantArrayC>();
    if (!object)
        return;
    mzComVariantArrayC names;
    factoryOf(object)->availableCharsets(names);
    *result = names;
}

PRX_HANDLER(openConverterMember)
{
    *types = proxyTypeList<mzComPtrT<mzIDispatch>, QString, QString>();
    if (!object)
        return;
    const QString source = toQString(args->at(0), lenient);
    const QString target = toQString(args->at(1), lenient);
    if (prxCharsetConverterC *converter = prxCharsetFactoryC::createConverter(source, target))
        *result = static_cast<proxyObjectC *>(converter);
    else
        *result = mzComPtrC();
}

PRX_HANDLER(isValidCharsetMember)
{
    *types = proxyTypeList<int, QString>();
    if (!object)
        return;
    const QString name = toQString(args->at(0), lenient);
    *result = mzComVariantC(QTextCodec::codecForName(name.toLatin1()) ? 1 : 0);
}

PRX_HANDLER(localeCharsetMember)
{
    *types = proxyTypeList<QString>();
    if (!object)
        return;
    mzComStringC name;
    factoryOf(object)->localeCharset(name);
    *result = name;
}

PRX_HANDLER(convertMember)
{
    *types = proxyTypeList<QString, QString, QString, QString>();
    if (!object)
        return;
    const QString source = toQString(args->at(0), lenient);
    const QString target = toQString(args->at(1), lenient);
    const QString text = toQString(args->at(2), lenient);
    const PCharsetConversion conversion(PCharsetConversion::codecForCharset(source),
                                        PCharsetConversion::codecForCharset(target));
    *result = conversion.isValid() ? conversion.convertString(text) : text;
}

// --- prxCharsetConverterC

PRX_HANDLER(resetMember)
{
    *types = proxyTypeList<unsigned>();
    if (object)
        *result = mzComVariantC(QVariant(converterOf(object)->reset()));
}

PRX_HANDLER(convertStringMember)
{
    *types = proxyTypeList<QString, QString>();
    if (object)
        *result = converterOf(object)->conversion().convertString(toQString(args->at(0), lenient));
}

#undef PRX_HANDLER

const proxyMemberInfoS s_factoryMembers[] = {
    { "AvailableCharsets", proxyGet, 0, &availableCharsetsMember },
    { "openConverter", proxyMethod, 2, &openConverterMember },
    { "isValidCharset", proxyMethod, 1, &isValidCharsetMember },
    { "LocaleCharset", proxyGet, 0, &localeCharsetMember },
    { "Convert", proxyMethod, 3, &convertMember },
    { nullptr, 0, 0, nullptr },
};

const proxyMemberInfoS s_converterMembers[] = {
    { "Reset", proxyMethod, 0, &resetMember },
    { "ConvertString", proxyMethod, 1, &convertStringMember },
    { nullptr, 0, 0, nullptr },
};

const proxyClassInfoS *const s_bases[] = { &proxyObjectC::s_classInfo, nullptr };

proxyAutoRegisterT<prxCharsetFactoryC> s_registerFactory;
proxyAutoRegisterT<prxCharsetConverterC> s_registerConverter;

} // namespace

// ---------------------------------------------------------- prxCharsetConverterC

const proxyClassInfoS prxCharsetConverterC::s_classInfo = {
    "prxCharsetConverterC", &proxyCastSame, s_bases, s_converterMembers, nullptr, 0, nullptr
};

prxCharsetConverterC::prxCharsetConverterC(const PCharsetConversion &conversion) : m_conversion(conversion) {}

prxCharsetConverterC::~prxCharsetConverterC() = default;

unsigned prxCharsetConverterC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzICharsetConverter::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzICharsetConverter *>(this));
        return 0;
    }
    return proxyObjectC::queryInterface(id, out);
}

unsigned prxCharsetConverterC::reset()
{
    return 0;
}

unsigned prxCharsetConverterC::convertString(const mzComStringC &in, mzComStringC &out)
{
    out = m_conversion.convertString(in.toQString());
    return 0;
}

unsigned prxCharsetConverterC::convertBytes(const QByteArray &in, QByteArray &out)
{
    out = m_conversion.convertBytes(in);
    return 0;
}

unsigned prxCharsetConverterC::toUnicode(const QByteArray &in, mzComStringC &out)
{
    QString text;
    if (!m_conversion.toUnicode(in, text))
        return 1;
    out = text;
    return 0;
}

unsigned prxCharsetConverterC::fromUnicode(const mzComStringC &in, QByteArray &out)
{
    return m_conversion.fromUnicode(in.toQString(), out) ? 0 : 1;
}

const proxyClassInfoS *prxCharsetConverterC::classTable() const
{
    return &s_classInfo;
}

// ------------------------------------------------------------ prxCharsetFactoryC

const proxyClassInfoS prxCharsetFactoryC::s_classInfo = {
    "prxCharsetFactoryC", &proxyCastSame, s_bases, s_factoryMembers, "qrvtools.charsetconvert", 0,
    &prxCharsetFactoryC::create
};

prxCharsetFactoryC::prxCharsetFactoryC() = default;

prxCharsetFactoryC::~prxCharsetFactoryC() = default;

proxyObjectC *prxCharsetFactoryC::create()
{
    return new prxCharsetFactoryC;
}

unsigned prxCharsetFactoryC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzICharsetFactory::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzICharsetFactory *>(this));
        return 0;
    }
    return proxyObjectC::queryInterface(id, out);
}

unsigned prxCharsetFactoryC::availableCharsets(mzComVariantArrayC &out)
{
    const QList<QByteArray> names = QTextCodec::availableCodecs();
    for (const QByteArray &name : names)
        out.append(mzComVariantC(QString::fromLatin1(name)));
    return 0;
}

unsigned prxCharsetFactoryC::localeCharset(mzComStringC &out)
{
    out = QString::fromLatin1(QTextCodec::codecForLocale()->name());
    return 0;
}

prxCharsetConverterC *prxCharsetFactoryC::createConverter(const QString &source, const QString &target)
{
    const PCharsetConversion conversion(PCharsetConversion::codecForCharset(source),
                                        PCharsetConversion::codecForCharset(target));
    return conversion.isValid() ? new prxCharsetConverterC(conversion) : nullptr;
}

unsigned prxCharsetFactoryC::openConverter(const mzComStringC &source, const mzComStringC &target,
                                           mzComPtrT<mzICharsetConverter> &out)
{
    out = mzComPtrT<mzICharsetConverter>();
    prxCharsetConverterC *converter = createConverter(source.toQString(), target.toQString());
    if (!converter)
        return 1;
    out = static_cast<mzICharsetConverter *>(converter);
    return 0;
}

const proxyClassInfoS *prxCharsetFactoryC::classTable() const
{
    return &s_classInfo;
}
