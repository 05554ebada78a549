#include "TavoCore/mzcom/mzComVariant.h"

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComService.h"
#include "TavoCore/mzcom/mzComValueHolder.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/mzScriptSymbolRef.h"
#include "TavoCore/mzcom/proxyObject.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QMap>
#include <QMetaProperty>
#include <QObject>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

QDataStream &operator<<(QDataStream &stream, const mzIUnknownC &)
{
    return stream;
}

QDataStream &operator>>(QDataStream &stream, mzIUnknownC &value)
{
    value.clear();
    return stream;
}

int mzComObjectTypeId()
{
    static const int id = qRegisterMetaType<mzIUnknownC>("mzIUnknownC");
    return id;
}

QVariant mzComMakeObjectVariant(const mzComPtrC &object)
{
    mzComObjectTypeId();
    mzIUnknownC held;
    if (object)
        object->queryInterface(mzIUnknown::interfaceId(), held);
    return QVariant::fromValue(held);
}

namespace {

inline int typeOf(const QVariant &v)
{
    return v.userType();
}

inline bool isObjectValue(const QVariant &v)
{
    return v.userType() == mzComObjectTypeId();
}

// The user value record a value holds (not counted), or null.
inline const mzComUserValueS *userValueOf(const QVariant &v)
{
    return v.userType() == mzComUserValueTypeId() ? static_cast<const QVariantUserType *>(v.constData())->record()
                                                   : nullptr;
}

inline mzComPtrC objectOf(const QVariant &v)
{
    return isObjectValue(v) ? mzComPtrC(*static_cast<const mzIUnknownC *>(v.constData())) : mzComPtrC();
}

bool isIntegerType(int t)
{
    switch (t) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumericType(int t)
{
    switch (t) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return isIntegerType(t);
    }
}

// The value class, or -1 for a value outside the classes.
int classOf(const QVariant &v)
{
    const int t = typeOf(v);
    if (t == QMetaType::UnknownType)
        return mzComValueEmpty;
    if (isIntegerType(t))
        return mzComValueInteger;
    switch (t) {
    case QMetaType::Double: return mzComValueDouble;
    case QMetaType::QString: return mzComValueString;
    case QMetaType::QVariantList: return mzComValueArray;
    case QMetaType::QByteArray: return mzComValueBinary;
    default: break;
    }
    if (isObjectValue(v))
        return mzComValueObject;
    return -1;
}

// The object's default value; false when it has none (null, no mzIDispatch).
bool defaultValueOf(const QVariant &objectValue, QVariant &out)
{
    mzComPtrC object = objectOf(objectValue);
    if (!object)
        return false;
    mzComPtrT<mzIDispatch> dispatch(object);
    if (!dispatch)
        return false;
    mzComVariantC value;
    mzComResolveDefaultValue(dispatch.get(), value);
    out = value.constQVariant();
    return true;
}

template <class T> T truncated(double d)
{
    if (std::isnan(d))
        return 0;
    // Saturates where the number lies outside the target's range.
    if (d >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (d <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(d);
}

// What every converting read does first: the value of exactly the target
// type is taken; an object is replaced by its default value, which is taken
// when it has the target type. 1: read, 0: failed, -1: go on with value.
template <class T> int exactOrDefault(const QVariant &source, QVariant &value, T &out)
{
    const QMetaType target = QMetaType::fromType<T>();
    if (source.metaType() == target) {
        out = source.value<T>();
        return 1;
    }
    value = source;
    if (isObjectValue(source)) {
        if (!defaultValueOf(source, value))
            return 0;
        if (value.metaType() == target) {
            out = value.value<T>();
            return 1;
        }
    }
    return -1;
}

// Qt's own conversion of the value.
template <class T> bool qtConversion(const QVariant &value, T &out)
{
    QVariant converted = value;
    if (!value.isValid() || !converted.convert(QMetaType::fromType<T>()))
        return false;
    out = converted.value<T>();
    return true;
}

// The converting read of a number: a double is truncated toward zero, then
// Qt's conversion, then the empty string reads as zero.
template <class T> bool convertNumber(const QVariant &source, T &out)
{
    QVariant value;
    const int decided = exactOrDefault(source, value, out);
    if (decided >= 0)
        return decided == 1;
    if (typeOf(value) == QMetaType::Double) {
        const double d = value.toDouble();
        if constexpr (std::is_same<T, bool>::value)
            out = d != 0.0;
        else if constexpr (std::is_same<T, double>::value)
            out = d;
        else
            out = truncated<T>(d);
        return true;
    }
    if (qtConversion(value, out))
        return true;
    if (typeOf(value) == QMetaType::QString && value.toString().isEmpty()) {
        out = T();
        return true;
    }
    return false;
}

// The converting read of a string, byte array or list.
template <class T> bool convertValue(const QVariant &source, T &out)
{
    QVariant value;
    const int decided = exactOrDefault(source, value, out);
    if (decided >= 0)
        return decided == 1;
    return qtConversion(value, out);
}

struct Converter {
    int order;
    mzComObjectConverterFn fn;
};

class mzIVariantServiceImpl : public mzComObjectT<mzIVariantService>
{
public:
    mzIVariantServiceImpl()
    {
        mzComObjectTypeId();
        mzComUserValueTypeId();
        qRegisterMetaType<mzComPtrC>("mzComPtrC");
        qRegisterMetaType<mzComVariantArrayC>("mzComVariantArrayC");
        qRegisterMetaType<mzComVariantC>("mzComVariantC");
    }

    unsigned create(QVariant *&out) override
    {
        out = new QVariant();
        return 0;
    }
    unsigned copy(const QVariant &source, QVariant *&out) override
    {
        out = new QVariant(source);
        return 0;
    }
    unsigned fromQVariant(const QVariant &source, QVariant *&out) override { return copy(source, out); }
    unsigned fromBool(bool value, QVariant *&out) override
    {
        out = new QVariant(value);
        return 0;
    }
    unsigned fromBinary(const mzComBinaryC &value, QVariant *&out) override
    {
        out = new QVariant(value.constBytes());
        return 0;
    }
    unsigned fromArray(const mzComVariantArrayC &value, QVariant *&out) override
    {
        out = new QVariant(value.constList());
        return 0;
    }
    unsigned fromDouble(double value, QVariant *&out) override
    {
        out = new QVariant(value);
        return 0;
    }
    unsigned fromInt(int value, QVariant *&out) override
    {
        out = new QVariant(value);
        return 0;
    }
    unsigned fromObject(mzIUnknown *object, QVariant *&out) override
    {
        out = new QVariant(mzComMakeObjectVariant(mzComPtrC(object)));
        return 0;
    }
    unsigned fromString(const mzComStringC &value, QVariant *&out) override
    {
        out = new QVariant(value.qString());
        return 0;
    }
    unsigned fromQString(const QString &value, QVariant *&out) override
    {
        out = new QVariant(value);
        return 0;
    }
    unsigned assignBool(QVariant &target, bool value) override
    {
        target = QVariant(value);
        return 0;
    }
    unsigned assignBinary(QVariant &target, const mzComBinaryC &value) override
    {
        target = QVariant(value.constBytes());
        return 0;
    }
    unsigned assign(QVariant &target, const QVariant &source) override
    {
        target = source;
        return 0;
    }
    unsigned assignArray(QVariant &target, const mzComVariantArrayC &value) override
    {
        target = QVariant(value.constList());
        return 0;
    }
    unsigned assignDouble(QVariant &target, double value) override
    {
        target = QVariant(value);
        return 0;
    }
    unsigned assignInt(QVariant &target, int value) override
    {
        target = QVariant(value);
        return 0;
    }
    unsigned assignString(QVariant &target, const mzComStringC &value) override
    {
        target = QVariant(value.qString());
        return 0;
    }
    unsigned assignObject(QVariant &target, mzIUnknown *object) override
    {
        target = mzComMakeObjectVariant(mzComPtrC(object));
        return 0;
    }
    unsigned assignQString(QVariant &target, const QString &value) override
    {
        target = QVariant(value);
        return 0;
    }
    unsigned assignQVariant(QVariant &target, const QVariant &value) override { return assign(target, value); }
    unsigned destroy(QVariant **value) override
    {
        if (value && *value) {
            delete *value;
            *value = nullptr;
        }
        return 0;
    }
    unsigned clear(QVariant &value) override
    {
        value = QVariant();
        return 0;
    }

    unsigned getBool(const QVariant &value, bool &out) override
    {
        if (typeOf(value) != QMetaType::Bool)
            return 1;
        out = value.toBool();
        return 0;
    }
    unsigned getInt(const QVariant &value, int &out) override
    {
        if (!isIntegerType(typeOf(value)))
            return 1;
        out = value.toInt();
        return 0;
    }
    unsigned getDouble(const QVariant &value, double &out) override
    {
        if (typeOf(value) != QMetaType::Double)
            return 1;
        out = value.toDouble();
        return 0;
    }
    unsigned getString(const QVariant &value, mzComStringC &out) override
    {
        if (typeOf(value) != QMetaType::QString)
            return 1;
        out = value.toString();
        return 0;
    }
    unsigned getQString(const QVariant &value, QString &out) override
    {
        if (typeOf(value) != QMetaType::QString)
            return 1;
        out = value.toString();
        return 0;
    }
    unsigned getArray(const QVariant &value, mzComVariantArrayC &out) override
    {
        if (typeOf(value) != QMetaType::QVariantList)
            return 1;
        out = value.toList();
        return 0;
    }
    unsigned getBinary(const QVariant &value, mzComBinaryC &out) override
    {
        if (typeOf(value) != QMetaType::QByteArray)
            return 1;
        out = value.toByteArray();
        return 0;
    }
    unsigned getQVariant(const QVariant &value, QVariant &out) override
    {
        out = value;
        return 0;
    }
    unsigned getObject(const QVariant &value, mzComPtrC &out) override
    {
        if (!isObjectValue(value))
            return 1;
        mzComPtrC object = objectOf(value);
        out.clear();
        if (object)
            object->queryInterface(mzIUnknown::interfaceId(), out);
        return 0;
    }

    unsigned getExtBool(const QVariant &value, bool &out) override { return mzComConvertToBool(value, out) ? 0 : 1; }
    unsigned getExtInt(const QVariant &value, int &out) override { return mzComConvertToInt(value, out) ? 0 : 1; }
    unsigned getExtDouble(const QVariant &value, double &out) override
    {
        return mzComConvertToDouble(value, out) ? 0 : 1;
    }
    unsigned getExtString(const QVariant &value, mzComStringC &out) override
    {
        QString s;
        if (!mzComConvertToString(value, s))
            return 1;
        out = s;
        return 0;
    }
    unsigned getExtArray(const QVariant &value, mzComVariantArrayC &out) override
    {
        QVariantList l;
        if (!mzComConvertToList(value, l))
            return 1;
        out = l;
        return 0;
    }
    unsigned getExtBinary(const QVariant &value, mzComBinaryC &out) override
    {
        QByteArray b;
        if (!mzComConvertToByteArray(value, b))
            return 1;
        out = b;
        return 0;
    }
    unsigned getExtQString(const QVariant &value, QString &out) override
    {
        return mzComConvertToString(value, out) ? 0 : 1;
    }
    unsigned getExtObject(const QVariant &value, mzComPtrC &out) override
    {
        mzComPtrC made;
        if (!toObject(value, made))
            return 1;
        out.clear();
        if (made)
            made->queryInterface(mzIUnknown::interfaceId(), out);
        return 0;
    }

    unsigned isNumeric(const QVariant &value, bool &out) override
    {
        out = isNumericType(typeOf(value));
        return 0;
    }
    unsigned isString(const QVariant &value, bool &out) override
    {
        out = typeOf(value) == QMetaType::QString;
        return 0;
    }
    unsigned isObjectType(const QVariant &value, bool &out) override
    {
        out = isObjectValue(value);
        return 0;
    }
    unsigned isBool(const QVariant &value, bool &out) override
    {
        out = typeOf(value) == QMetaType::Bool;
        return 0;
    }
    unsigned isBinary(const QVariant &value, bool &out) override
    {
        out = typeOf(value) == QMetaType::QByteArray;
        return 0;
    }
    unsigned isArray(const QVariant &value, bool &out) override
    {
        out = typeOf(value) == QMetaType::QVariantList;
        return 0;
    }
    unsigned valueClass(const QVariant &value, int &out) override
    {
        const int c = classOf(value);
        if (c < 0)
            return 1;
        out = c;
        return 0;
    }
    unsigned convert(QVariant &value, int cls, bool &out) override
    {
        QMetaType target;
        switch (cls & ~mzComValueArray) {
        case mzComValueInteger: target = QMetaType::fromType<qlonglong>(); break;
        case mzComValueDouble: target = QMetaType::fromType<double>(); break;
        case mzComValueString: target = QMetaType::fromType<QString>(); break;
        case mzComValueObject: target = QMetaType(mzComObjectTypeId()); break;
        case mzComValueBinary: target = QMetaType::fromType<QByteArray>(); break;
        default: return 1;
        }
        out = value.convert(target);
        return 0;
    }
    unsigned equals(const QVariant &a, const QVariant &b, bool loose, bool &out) override
    {
        out = false;
        if (!loose) {
            const int ca = classOf(a), cb = classOf(b);
            if (ca < 0 || cb < 0)
                return 1;
            out = ca == cb && a == b;
            return 0;
        }
        return looseEquals(a, b, out, 0);
    }
    unsigned typeName(const QVariant &value, mzComStringC &out) override
    {
        out = QString::fromLatin1(value.typeName());
        return 0;
    }
    unsigned toString(const QVariant &value, mzComStringC &out) override
    {
        out = value.toString();
        return 0;
    }
    unsigned qVariant(QVariant &value, QVariant *&out) override
    {
        out = &value;
        return 0;
    }
    unsigned typeDescription(const QVariant &value, mzComStringC &out) override
    {
        QString name = QString::fromLatin1(value.typeName());
        if (isObjectValue(value)) {
            mzComPtrC object = objectOf(value);
            mzComPtrT<mzIDispatch> dispatch(object);
            mzComPtrT<mzScriptSymbolRefI> reference(dispatch);
            if (reference) {
                mzComVariantC referenced;
                reference->getValue(referenced);
                out = QStringLiteral("BYREF ") + shortName(QString::fromLatin1(referenced.constQVariant().typeName()));
                return 0;
            }
            mzComPtrT<mzIComNativePointer> native(dispatch);
            if (native) {
                mzComStringC className;
                if (native->getClassName(className) == 0) {
                    out = className;
                    return 0;
                }
            }
        }
        out = shortName(name);
        return 0;
    }
    unsigned displayString(const QVariant &value, mzComStringC &out) override
    {
        QVariant shown = value;
        if (isObjectValue(value) && !defaultValueOf(value, shown))
            return 1;
        QString text;
        mzComConvertToString(shown, text);
        out = text;
        return 0;
    }
    unsigned registerTypeClass(int typeId, const mzIIDS &classId) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        m_typeClasses.insert(typeId, classId);
        return 0;
    }
    unsigned registerTypeClassByName(const QString &typeName, const mzIIDS &classId) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        m_typeNameClasses.insert(typeName, classId);
        return 0;
    }
    unsigned typeClass(int typeId, mzIIDS &out, bool &found) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        auto it = m_typeClasses.constFind(typeId);
        found = it != m_typeClasses.constEnd();
        out = found ? it.value() : mzIIDS();
        return 0;
    }
    unsigned typeClassByName(const QString &typeName, mzIIDS &out, bool &found) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        auto it = m_typeNameClasses.constFind(typeName);
        found = it != m_typeNameClasses.constEnd();
        out = found ? it.value() : mzIIDS();
        return 0;
    }
    unsigned addObjectConverter(int typeId, int order, mzComObjectConverterFn fn) override
    {
        if (!fn)
            return 1;
        PRecursiveMutexLocker guard(&m_lock);
        QVector<Converter> &list = m_converters[typeId];
        list.append({order, fn});
        std::stable_sort(list.begin(), list.end(),
                         [](const Converter &a, const Converter &b) { return a.order < b.order; });
        return 0;
    }
    unsigned registerUserTypeClass(int userTypeId, const mzIIDS &classId) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        m_userTypeClasses.insert(userTypeId, classId);
        return 0;
    }

    unsigned registerUserType(const void *moduleKey, mzComUserTypeHandlerS &handler) override
    {
        mzComRegisterUserTypeHandler(moduleKey, handler);
        return 0;
    }
    unsigned setUserValue(QVariant &target, int userTypeId, const void *moduleKey, const void *source) override
    {
        const mzComUserTypeHandlerS *handler = mzComUserTypeHandlerOf(moduleKey, userTypeId);
        if (!handler)
            return 1;
        target = QVariant::fromValue(QVariantUserType(mzComUserValueCreate(handler, source)));
        return 0;
    }
    unsigned getUserValue(const QVariant &value, int userTypeId, const void *moduleKey, void *destination) override
    {
        const mzComUserValueS *record = userValueOf(value);
        if (!record || !record->isLive() || record->handler->typeIndex != userTypeId)
            return 1;
        const mzComUserTypeHandlerS *handler = mzComUserTypeHandlerOf(moduleKey, userTypeId);
        if (!handler)
            return 1;
        return mzComUserValueGet(record, handler, destination) ? 0 : 1;
    }
    unsigned readUserValue(const QVariant &value, int userTypeId, const void *moduleKey, void *destination) override
    {
        return getUserValue(value, userTypeId, moduleKey, destination);
    }
    unsigned isUserValue(const QVariant &value, int userTypeId, const void *moduleKey, bool &out) override
    {
        const mzComUserValueS *record = userValueOf(value);
        out = record && record->isLive() && record->handler->typeIndex == userTypeId
              && (!moduleKey || mzComUserTypeHandlerOf(moduleKey, userTypeId) == record->handler);
        return 0;
    }
    unsigned isUserValueHolder(const QVariant &value, bool &out) override
    {
        out = typeOf(value) == mzComUserValueTypeId();
        return 0;
    }

    unsigned wrapProperty(QObject *object, const QMetaProperty *property, QVariant *&out) override
    {
        if (!object || !property || !property->isValid())
            return 1;
        const QVariant current = property->read(object);
        mzComPtrT<mzIQPropertyHolder> binder;
        if (mzComCreateObject(mzIIDS("mzIQPropertyHolderC"), binder) != 0 || !binder)
            return 1;
        binder->bind(object, *property);
        mzComPtrT<mzIQVariantHolder> holder(binder);
        mzComPtrC wrapper;
        if (!holder || !wrapQtValue(current, holder, false, wrapper) || !wrapper)
            return 1;
        out = new QVariant(mzComMakeObjectVariant(wrapper));
        return 0;
    }

    // The converting read of an object: plain numbers and texts give none,
    // an object value its object, anything else the object that wraps it.
    bool toObject(const QVariant &value, mzComPtrC &out)
    {
        const int t = typeOf(value);
        if (t == QMetaType::UnknownType || isNumericType(t) || t == QMetaType::QString)
            return false;
        if (isObjectValue(value)) {
            out = objectOf(value);
            return true;
        }
        return wrapValue(value, false, out) && out;
    }

    bool wrapValue(const QVariant &value, bool registeredOnly, mzComPtrC &out)
    {
        if (!(value.metaType().flags() & QMetaType::PointerToQObject))
            return wrapQtValue(value, mzComPtrT<mzIQVariantHolder>(), registeredOnly, out);
        QObject *object = *static_cast<QObject *const *>(value.constData());
        out.clear();
        if (!object)
            return true;
        // Only an object value counts as a cached proxy: anything else (a
        // pointer back to the object itself, say) would send us round again.
        const QVariant cached = object->property("_p_proxy");
        if (isObjectValue(cached) && objectOf(cached)) {
            out = objectOf(cached);
            return true;
        }
        mzIIDS cls("prxQObjectBaseC");
        bool registered = false;
        {
            PRecursiveMutexLocker guard(&m_lock);
            for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
                auto it = m_typeNameClasses.constFind(QString::fromLatin1(meta->className()));
                if (it != m_typeNameClasses.constEnd()) {
                    cls = it.value();
                    registered = true;
                    break;
                }
            }
        }
        if (registeredOnly && !registered)
            return false;
        mzComPtrT<mzIQObjectHolder> holder;
        if (mzComCreateObject(cls, holder) != 0 || !holder)
            return false;
        holder->setObject(object);
        mzComPtrC made;
        holder->queryInterface(mzIUnknown::interfaceId(), made);
        if (!made)
            return false;
        if (object->parent())
            object->setProperty("_p_proxy", mzComMakeObjectVariant(made));
        out = made;
        return true;
    }

    bool wrapQtValue(const QVariant &value, const mzComPtrT<mzIQVariantHolder> &propertyHolder, bool registeredOnly,
                     mzComPtrC &out)
    {
        mzIIDS cls("prxQVariantBaseC");
        bool registered = false;
        const int t = typeOf(value);
        const mzComUserValueS *record = userValueOf(value);
        QVector<Converter> converters;
        if (!record) {
            PRecursiveMutexLocker guard(&m_lock);
            converters = m_converters.value(t);
        }
        // Converters run without the lock: they may call back into the service.
        for (const Converter &c : qAsConst(converters)) {
            mzComPtrC made;
            if (c.fn(value, made) && made) {
                out.clear();
                made->queryInterface(mzIUnknown::interfaceId(), out);
                return bool(out);
            }
        }
        {
            PRecursiveMutexLocker guard(&m_lock);
            auto byType = m_typeClasses.constFind(t);
            if (byType != m_typeClasses.constEnd()) {
                cls = byType.value();
                registered = true;
            }
            if (record && record->handler) {
                auto byUserType = m_userTypeClasses.constFind(record->handler->typeIndex);
                if (byUserType != m_userTypeClasses.constEnd()) {
                    cls = byUserType.value();
                    registered = true;
                }
            }
        }
        // Registering the default class counts: it is a deliberate choice.
        if (registeredOnly && !registered)
            return false;
        mzComPtrC made;
        if (propertyHolder) {
            mzComPtrT<mzIQVariantStrategy> strategy;
            if (mzComCreateObject(cls, strategy) != 0 || !strategy)
                return false;
            strategy->setHolder(propertyHolder.get());
            strategy->queryInterface(mzIUnknown::interfaceId(), made);
        } else {
            mzComPtrT<mzIQVariantHolder> holder;
            if (mzComCreateObject(cls, holder) != 0 || !holder)
                return false;
            holder->setValue(value);
            holder->queryInterface(mzIUnknown::interfaceId(), made);
        }
        out = made;
        return bool(out);
    }

private:
    static QString shortName(const QString &qtName)
    {
        if (qtName == QLatin1String("QByteArray"))
            return QStringLiteral("binary");
        if (qtName == QLatin1String("QString"))
            return QStringLiteral("string");
        if (qtName == QLatin1String("QVariantList") || qtName == QLatin1String("QList<QVariant>"))
            return QStringLiteral("array");
        if (qtName == QLatin1String("mzIUnknownC"))
            return QStringLiteral("object");
        return qtName;
    }

    static bool isDoubleLike(const QVariant &v)
    {
        return typeOf(v) == QMetaType::Double || typeOf(v) == QMetaType::Float;
    }

    unsigned looseEquals(const QVariant &a, const QVariant &b, bool &out, int depth)
    {
        out = false;
        if (a == b) {
            out = true;
            return 0;
        }
        double da = 0, db = 0;
        if ((isDoubleLike(a) && mzComConvertToDouble(b, db)) || (isDoubleLike(b) && mzComConvertToDouble(a, da))) {
            if (mzComConvertToDouble(a, da) && mzComConvertToDouble(b, db))
                out = da == db;
            return 0;
        }
        qlonglong la = 0, lb = 0;
        auto convertsToLongLong = [](const QVariant &v) {
            qlonglong x = 0;
            return v.metaType().isValid() && mzComConvertToLongLong(QVariant(v.metaType()), x);
        };
        if ((isNumericType(typeOf(a)) && convertsToLongLong(b))
            || (isNumericType(typeOf(b)) && convertsToLongLong(a))) {
            // A side that does not read as a number never equals one.
            if (mzComConvertToLongLong(a, la) && mzComConvertToLongLong(b, lb))
                out = la == lb;
            return 0;
        }
        const QMetaType stringType = QMetaType::fromType<QString>();
        if ((typeOf(a) == QMetaType::QString && b.canConvert(stringType))
            || (typeOf(b) == QMetaType::QString && a.canConvert(stringType))) {
            QString sa, sb;
            mzComConvertToString(a, sa);
            mzComConvertToString(b, sb);
            out = sa == sb;
            return 0;
        }
        const bool aObject = bool(mzComPtrT<mzIDispatch>(objectOf(a)));
        const bool bObject = bool(mzComPtrT<mzIDispatch>(objectOf(b)));
        if ((!aObject && !bObject) || depth > 16)
            return 0;
        QVariant va = a, vb = b;
        if (aObject)
            defaultValueOf(a, va);
        if (bObject)
            defaultValueOf(b, vb);
        return looseEquals(va, vb, out, depth + 1);
    }

    PRecursiveMutex m_lock;
    QHash<int, mzIIDS> m_typeClasses;
    QHash<QString, mzIIDS> m_typeNameClasses;
    QHash<int, QVector<Converter>> m_converters;
    QHash<int, mzIIDS> m_userTypeClasses;
};

inline mzIVariantService *svc()
{
    return mzComGetVariantService();
}

mzIVariantServiceImpl *serviceImpl()
{
    return static_cast<mzIVariantServiceImpl *>(svc());
}

} // namespace

mzIVariantService *mzComGetVariantService()
{
    return mzComServiceSingletonT<mzIVariantServiceImpl, mzIVariantService>::get();
}

// --- conversions ------------------------------------------------------------

bool mzComConvertToBool(const QVariant &value, bool &out)
{
    return convertNumber(value, out);
}

bool mzComConvertToInt(const QVariant &value, int &out)
{
    return convertNumber(value, out);
}

bool mzComConvertToLongLong(const QVariant &value, qlonglong &out)
{
    return convertNumber(value, out);
}

bool mzComConvertToDouble(const QVariant &value, double &out)
{
    return convertNumber(value, out);
}

bool mzComConvertToString(const QVariant &value, QString &out)
{
    return convertValue(value, out);
}

bool mzComConvertToByteArray(const QVariant &value, QByteArray &out)
{
    return convertValue(value, out);
}

bool mzComConvertToList(const QVariant &value, QVariantList &out)
{
    return convertValue(value, out);
}

bool mzComVariantToBool(const QVariant &value)
{
    bool v = false;
    return mzComConvertToBool(value, v) ? v : false;
}

int mzComVariantToInt(const QVariant &value)
{
    int v = 0;
    return mzComConvertToInt(value, v) ? v : 0;
}

double mzComVariantToDouble(const QVariant &value)
{
    double v = 0;
    return mzComConvertToDouble(value, v) ? v : 0.0;
}

QString mzComVariantToString(const QVariant &value)
{
    QString v;
    return mzComConvertToString(value, v) ? v : QString();
}

QByteArray mzComVariantToByteArray(const QVariant &value)
{
    QByteArray v;
    return mzComConvertToByteArray(value, v) ? v : QByteArray();
}

QVariantList mzComVariantToList(const QVariant &value)
{
    QVariantList v;
    return mzComConvertToList(value, v) ? v : QVariantList();
}

mzComPtrC mzComObjectFromQVariant(const QVariant &value)
{
    mzComPtrC out;
    if (classOf(value) > 0 && !isObjectValue(value))
        return out; // plain values hold no object
    svc()->getExtObject(value, out);
    return out;
}

mzComPtrT<mzIDispatch> mzComDispatchFromQVariant(const QVariant &value)
{
    return mzComPtrT<mzIDispatch>(mzComObjectFromQVariant(value));
}

// --- mzComVariantC ----------------------------------------------------------

mzComVariantC::mzComVariantC() : m_value(nullptr)
{
    svc()->create(m_value);
}

mzComVariantC::mzComVariantC(const mzComVariantC &other) : m_value(nullptr)
{
    svc()->copy(*other.m_value, m_value);
}

mzComVariantC::mzComVariantC(bool value) : m_value(nullptr)
{
    svc()->fromBool(value, m_value);
}

mzComVariantC::mzComVariantC(const mzComBinaryC &value) : m_value(nullptr)
{
    svc()->fromBinary(value, m_value);
}

mzComVariantC::mzComVariantC(const mzComVariantArrayC &value) : m_value(nullptr)
{
    svc()->fromArray(value, m_value);
}

mzComVariantC::mzComVariantC(double value) : m_value(nullptr)
{
    svc()->fromDouble(value, m_value);
}

mzComVariantC::mzComVariantC(int value) : m_value(nullptr)
{
    svc()->fromInt(value, m_value);
}

mzComVariantC::mzComVariantC(const mzComStringC &value) : m_value(nullptr)
{
    svc()->fromString(value, m_value);
}

mzComVariantC::mzComVariantC(const QString &value) : m_value(nullptr)
{
    svc()->fromQString(value, m_value);
}

mzComVariantC::mzComVariantC(const QVariant &value) : m_value(nullptr)
{
    svc()->fromQVariant(value, m_value);
}

mzComVariantC::mzComVariantC(const char *latin1) : m_value(nullptr)
{
    svc()->fromString(mzComStringC(latin1), m_value);
}

mzComVariantC::mzComVariantC(const mzComPtrC &object) : m_value(nullptr)
{
    svc()->fromObject(object.get(), m_value);
}

mzComVariantC::mzComVariantC(proxyObjectC *proxy) : m_value(nullptr)
{
    svc()->fromObject(proxy ? proxy->getControllingUnknown() : nullptr, m_value);
}

mzComVariantC::mzComVariantC(QObject *object) : m_value(nullptr)
{
    svc()->fromQVariant(QVariant::fromValue(object), m_value);
}

mzComVariantC::~mzComVariantC()
{
    if (m_value)
        svc()->destroy(&m_value);
}

mzComVariantC &mzComVariantC::operator=(const mzComVariantC &other)
{
    if (this != &other)
        svc()->assign(*m_value, *other.m_value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(bool value)
{
    svc()->assignBool(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const mzComBinaryC &value)
{
    svc()->assignBinary(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const mzComVariantArrayC &value)
{
    svc()->assignArray(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(double value)
{
    svc()->assignDouble(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(int value)
{
    svc()->assignInt(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const mzComStringC &value)
{
    svc()->assignString(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const QString &value)
{
    svc()->assignQString(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const QVariant &value)
{
    svc()->assignQVariant(*m_value, value);
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const char *latin1)
{
    svc()->assignString(*m_value, mzComStringC(latin1));
    return *this;
}

mzComVariantC &mzComVariantC::operator=(const mzComPtrC &object)
{
    assignUnknown(object.get());
    return *this;
}

mzComVariantC &mzComVariantC::operator=(proxyObjectC *proxy)
{
    if (!proxy)
        clear();
    else
        assignUnknown(proxy->getControllingUnknown());
    return *this;
}

void mzComVariantC::assignUnknown(mzIUnknown *object)
{
    if (!m_value)
        svc()->fromObject(object, m_value);
    else
        svc()->assignObject(*m_value, object);
}

void mzComVariantC::clear()
{
    svc()->clear(*m_value);
}

unsigned mzComVariantC::get(bool &out) const { return svc()->getBool(*m_value, out); }
unsigned mzComVariantC::get(int &out) const { return svc()->getInt(*m_value, out); }
unsigned mzComVariantC::get(double &out) const { return svc()->getDouble(*m_value, out); }
unsigned mzComVariantC::get(mzComStringC &out) const { return svc()->getString(*m_value, out); }
unsigned mzComVariantC::get(mzComVariantArrayC &out) const { return svc()->getArray(*m_value, out); }
unsigned mzComVariantC::get(mzComBinaryC &out) const { return svc()->getBinary(*m_value, out); }
unsigned mzComVariantC::get(mzComPtrC &out) const { return svc()->getObject(*m_value, out); }
unsigned mzComVariantC::get(QString &out) const { return svc()->getQString(*m_value, out); }
unsigned mzComVariantC::get(QVariant &out) const { return svc()->getQVariant(*m_value, out); }

unsigned mzComVariantC::getExt(bool &out) const { return svc()->getExtBool(*m_value, out); }
unsigned mzComVariantC::getExt(int &out) const { return svc()->getExtInt(*m_value, out); }
unsigned mzComVariantC::getExt(double &out) const { return svc()->getExtDouble(*m_value, out); }
unsigned mzComVariantC::getExt(mzComStringC &out) const { return svc()->getExtString(*m_value, out); }
unsigned mzComVariantC::getExt(mzComVariantArrayC &out) const { return svc()->getExtArray(*m_value, out); }
unsigned mzComVariantC::getExt(mzComBinaryC &out) const { return svc()->getExtBinary(*m_value, out); }
unsigned mzComVariantC::getExt(mzComPtrC &out) const { return svc()->getExtObject(*m_value, out); }
unsigned mzComVariantC::getExt(QString &out) const { return svc()->getExtQString(*m_value, out); }
unsigned mzComVariantC::getExt(QVariant &out) const { return svc()->getQVariant(*m_value, out); }

unsigned mzComVariantC::getDispatch(mzComPtrT<mzIDispatch> &out) const
{
    mzComPtrC object;
    if (getExt(object) != 0 || !object)
        return 1;
    out = mzComPtrT<mzIDispatch>(object);
    return out ? 0 : 1;
}

namespace {
template <unsigned (mzIVariantService::*Test)(const QVariant &, bool &)> bool testOf(const QVariant &v)
{
    bool r = false;
    (svc()->*Test)(v, r);
    return r;
}
} // namespace

bool mzComVariantC::isNumeric() const { return testOf<&mzIVariantService::isNumeric>(*m_value); }
bool mzComVariantC::isString() const { return testOf<&mzIVariantService::isString>(*m_value); }
bool mzComVariantC::isObjectType() const { return testOf<&mzIVariantService::isObjectType>(*m_value); }
bool mzComVariantC::isBool() const { return testOf<&mzIVariantService::isBool>(*m_value); }
bool mzComVariantC::isBinary() const { return testOf<&mzIVariantService::isBinary>(*m_value); }
bool mzComVariantC::isArray() const { return testOf<&mzIVariantService::isArray>(*m_value); }

int mzComVariantC::valueClass() const
{
    int c = 0;
    return svc()->valueClass(*m_value, c) == 0 ? c : 0;
}

bool mzComVariantC::convert(int cls)
{
    bool ok = false;
    return svc()->convert(*m_value, cls, ok) == 0 && ok;
}

bool mzComVariantC::equals(const mzComVariantC &other, bool loose) const
{
    bool eq = false;
    svc()->equals(*m_value, *other.m_value, loose, eq);
    return eq;
}

mzComStringC mzComVariantC::toString() const
{
    mzComStringC s;
    svc()->toString(*m_value, s);
    return s;
}

mzComStringC mzComVariantC::typeName() const
{
    mzComStringC s;
    svc()->typeName(*m_value, s);
    return s;
}

mzComStringC mzComVariantC::typeDescription() const
{
    mzComStringC s;
    svc()->typeDescription(*m_value, s);
    return s;
}

mzComStringC mzComVariantC::toDisplayString() const
{
    mzComStringC s;
    svc()->displayString(*m_value, s);
    return s;
}

QVariant *mzComVariantC::qVariant() const
{
    QVariant *p = nullptr;
    svc()->qVariant(*m_value, p);
    return p;
}

QVariant mzComVariantC::toQVariant() const
{
    return *qVariant();
}

bool mzComVariantC::isObject() const
{
    return bool(objectOf(*m_value));
}

unsigned mzComVariantC::getSymbolRef(mzComPtrT<mzScriptSymbolRefI> &out) const
{
    mzComPtrT<mzScriptSymbolRefI> ref = mzComSymbolRefOf(objectOf(*m_value).get());
    if (!ref)
        return 1;
    out = ref;
    return 0;
}

mzComPtrT<mzScriptSymbolRefI> mzComVariantC::symbolRef() const
{
    return mzComSymbolRefOf(objectOf(*m_value).get());
}

bool mzComVariantC::isVariable() const
{
    mzComPtrT<mzScriptSymbolRefI> ref = symbolRef();
    return ref && mzComSymbolRefFlag(ref.get()) == 1;
}

mzComVariantC mzComVariantC::derefVariable() const
{
    mzComPtrT<mzScriptSymbolRefI> ref = symbolRef();
    if (ref && mzComSymbolRefFlag(ref.get()) == 1)
        return getSymbolRefValue(ref.get());
    return *this;
}

mzComVariantC mzComVariantC::derefSymbol() const
{
    mzComPtrT<mzScriptSymbolRefI> ref = symbolRef();
    return ref ? getSymbolRefValue(ref.get()) : *this;
}

mzComVariantC mzComVariantC::derefSymbols() const
{
    mzComVariantC value = *this;
    // Bounded: a variable that refers to itself ends the walk.
    for (int depth = 0; depth < 64; ++depth) {
        mzComPtrT<mzScriptSymbolRefI> ref = value.symbolRef();
        if (!ref)
            break;
        value = getSymbolRefValue(ref.get());
    }
    return value;
}

mzComPtrT<mzIDispatch> mzComVariantC::toDispatch() const
{
    return mzComPtrT<mzIDispatch>(objectOf(*m_value));
}

mzComVariantC mzComVariantC::derefObject() const
{
    if (!toDispatch())
        return *this;
    return mzComDerefObject(objectOf(*m_value).get());
}

mzComVariantC mzComVariantC::defaultValue() const
{
    mzComPtrT<mzIDispatch> dispatch = toDispatch();
    if (!dispatch)
        return *this;
    mzComVariantC value;
    mzComResolveDefaultValue(dispatch.get(), value);
    return value;
}

void mzComVariantC::registerTypeClass(int typeId, const mzIIDS &classId)
{
    svc()->registerTypeClass(typeId, classId);
}

void mzComVariantC::registerTypeClass(const QString &typeName, const mzIIDS &classId)
{
    svc()->registerTypeClassByName(typeName, classId);
}

bool mzComVariantC::typeClass(int typeId, mzIIDS &out)
{
    bool found = false;
    svc()->typeClass(typeId, out, found);
    return found;
}

bool mzComVariantC::typeClass(const QString &typeName, mzIIDS &out)
{
    bool found = false;
    svc()->typeClassByName(typeName, out, found);
    return found;
}

void mzComVariantC::registerConverter(int typeId, int order, mzComObjectConverterFn fn)
{
    svc()->addObjectConverter(typeId, order, fn);
}

void mzComVariantC::registerUserTypeClass(int userTypeId, const mzIIDS &classId)
{
    svc()->registerUserTypeClass(userTypeId, classId);
}

bool mzComVariantC::isUserValueHolder() const
{
    return testOf<&mzIVariantService::isUserValueHolder>(*m_value);
}

mzComVariantC mzComVariantC::fromProperty(QObject *object, const QMetaProperty &property)
{
    mzComVariantC bound;
    QVariant *made = nullptr;
    if (svc()->wrapProperty(object, &property, made) == 0 && made) {
        *bound.m_value = *made;
        svc()->destroy(&made);
    }
    return bound;
}

bool mzComWrapRegisteredValue(const mzComVariantC &value, mzComPtrC &out)
{
    return serviceImpl()->wrapValue(value.constQVariant(), true, out);
}
