#pragma once
// mzComVariantC, the dynamic value of the component model: a handle of one
// QVariant that the process-wide variant service made. Late-bound calls take
// their arguments as an mzComVariantArrayC and return an mzComVariantC.
//
// Value classes: 0 empty, 1 boolean and integer types, 2 double, 4 string,
// 8 object, 64 binary, 0x8000 array. An object is held as the Qt type
// "mzIUnknownC" (a counted mzIUnknown pointer); a string is a QString, a
// binary a QByteArray and an array a QVariantList.

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComString.h"

#include <QDataStream>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

class mzComBinaryC;
class mzComVariantArrayC;
class QMetaProperty;
struct mzComUserTypeHandlerS;
class proxyObjectC;
struct mzScriptSymbolRefI;

enum mzComValueClass {
    mzComValueEmpty = 0,
    mzComValueInteger = 1,
    mzComValueDouble = 2,
    mzComValueString = 4,
    mzComValueObject = 8,
    mzComValueBinary = 64,
    mzComValueArray = 0x8000,
};

// The Qt type of an object inside a QVariant: one counted mzIUnknown pointer.
// An object never travels through a QDataStream: it writes and reads nothing.
class mzIUnknownC : public mzComPtrC
{
public:
    mzIUnknownC() = default;
    explicit mzIUnknownC(const mzComPtrC &p) : mzComPtrC(p) {}
};
Q_DECLARE_METATYPE(mzIUnknownC)
QDataStream &operator<<(QDataStream &stream, const mzIUnknownC &);
QDataStream &operator>>(QDataStream &stream, mzIUnknownC &value);

// The Qt type id of "mzIUnknownC".
int mzComObjectTypeId();
// A QVariant of type "mzIUnknownC" holding the object as its mzIUnknown.
QVariant mzComMakeObjectVariant(const mzComPtrC &object);

// Makes an object of a value; true when it made one.
typedef bool (*mzComObjectConverterFn)(const QVariant &value, mzComPtrC &out);

// The variant service. Every operation returns 0 when done and 1 when it
// failed; results go to the last argument. "out" is a new QVariant that
// becomes the content of a handle.
struct mzIVariantService : mzIUnknown {
    MZCOM_INTERFACE(mzIVariantService)
    virtual unsigned create(QVariant *&out) = 0;
    virtual unsigned copy(const QVariant &source, QVariant *&out) = 0;
    virtual unsigned fromQVariant(const QVariant &source, QVariant *&out) = 0;
    virtual unsigned fromBool(bool value, QVariant *&out) = 0;
    virtual unsigned fromBinary(const mzComBinaryC &value, QVariant *&out) = 0;
    virtual unsigned fromArray(const mzComVariantArrayC &value, QVariant *&out) = 0;
    virtual unsigned fromDouble(double value, QVariant *&out) = 0;
    virtual unsigned fromInt(int value, QVariant *&out) = 0;
    virtual unsigned fromObject(mzIUnknown *object, QVariant *&out) = 0;
    virtual unsigned fromString(const mzComStringC &value, QVariant *&out) = 0;
    virtual unsigned fromQString(const QString &value, QVariant *&out) = 0;
    virtual unsigned assignBool(QVariant &target, bool value) = 0;
    virtual unsigned assignBinary(QVariant &target, const mzComBinaryC &value) = 0;
    virtual unsigned assign(QVariant &target, const QVariant &source) = 0;
    virtual unsigned assignArray(QVariant &target, const mzComVariantArrayC &value) = 0;
    virtual unsigned assignDouble(QVariant &target, double value) = 0;
    virtual unsigned assignInt(QVariant &target, int value) = 0;
    virtual unsigned assignString(QVariant &target, const mzComStringC &value) = 0;
    virtual unsigned assignObject(QVariant &target, mzIUnknown *object) = 0;
    virtual unsigned assignQString(QVariant &target, const QString &value) = 0;
    virtual unsigned assignQVariant(QVariant &target, const QVariant &value) = 0;
    virtual unsigned destroy(QVariant **value) = 0;
    virtual unsigned clear(QVariant &value) = 0;
    virtual unsigned getBool(const QVariant &value, bool &out) = 0;
    virtual unsigned getInt(const QVariant &value, int &out) = 0;
    virtual unsigned getDouble(const QVariant &value, double &out) = 0;
    virtual unsigned getString(const QVariant &value, mzComStringC &out) = 0;
    virtual unsigned getQString(const QVariant &value, QString &out) = 0;
    virtual unsigned getArray(const QVariant &value, mzComVariantArrayC &out) = 0;
    virtual unsigned getBinary(const QVariant &value, mzComBinaryC &out) = 0;
    virtual unsigned getQVariant(const QVariant &value, QVariant &out) = 0;
    virtual unsigned getObject(const QVariant &value, mzComPtrC &out) = 0;
    virtual unsigned getExtBool(const QVariant &value, bool &out) = 0;
    virtual unsigned getExtInt(const QVariant &value, int &out) = 0;
    virtual unsigned getExtDouble(const QVariant &value, double &out) = 0;
    virtual unsigned getExtString(const QVariant &value, mzComStringC &out) = 0;
    virtual unsigned getExtArray(const QVariant &value, mzComVariantArrayC &out) = 0;
    virtual unsigned getExtBinary(const QVariant &value, mzComBinaryC &out) = 0;
    virtual unsigned getExtQString(const QVariant &value, QString &out) = 0;
    virtual unsigned getExtObject(const QVariant &value, mzComPtrC &out) = 0;
    virtual unsigned isNumeric(const QVariant &value, bool &out) = 0;
    virtual unsigned isString(const QVariant &value, bool &out) = 0;
    virtual unsigned isObjectType(const QVariant &value, bool &out) = 0;
    virtual unsigned isBool(const QVariant &value, bool &out) = 0;
    virtual unsigned isBinary(const QVariant &value, bool &out) = 0;
    virtual unsigned isArray(const QVariant &value, bool &out) = 0;
    virtual unsigned valueClass(const QVariant &value, int &out) = 0;
    virtual unsigned convert(QVariant &value, int valueClass, bool &out) = 0;
    virtual unsigned equals(const QVariant &value, const QVariant &other, bool loose, bool &out) = 0;
    virtual unsigned typeName(const QVariant &value, mzComStringC &out) = 0;
    virtual unsigned toString(const QVariant &value, mzComStringC &out) = 0;
    virtual unsigned qVariant(QVariant &value, QVariant *&out) = 0;
    virtual unsigned typeDescription(const QVariant &value, mzComStringC &out) = 0;
    virtual unsigned displayString(const QVariant &value, mzComStringC &out) = 0;
    virtual unsigned registerTypeClass(int typeId, const mzIIDS &classId) = 0;
    virtual unsigned registerTypeClassByName(const QString &typeName, const mzIIDS &classId) = 0;
    virtual unsigned typeClass(int typeId, mzIIDS &out, bool &found) = 0;
    virtual unsigned typeClassByName(const QString &typeName, mzIIDS &out, bool &found) = 0;
    // Converters of a type run in ascending order; the first that makes an
    // object ends a wrap.
    virtual unsigned addObjectConverter(int typeId, int order, mzComObjectConverterFn fn) = 0;
    // The script class of the user values of a user type index.
    virtual unsigned registerUserTypeClass(int userTypeId, const mzIIDS &classId) = 0;

    // User values; moduleKey is the registering module's mzComGetEngine.
    // Registration sets handler.typeIndex (shared between modules by name).
    virtual unsigned registerUserType(const void *moduleKey, mzComUserTypeHandlerS &handler) = 0;
    // 1 when the module registered no handler under the id.
    virtual unsigned setUserValue(QVariant &target, int userTypeId, const void *moduleKey, const void *source) = 0;
    // 0 when the value was delivered into destination; a saved value, a
    // value of another type or a failed transfer give 1 and leave the
    // destination as it was (a failed transfer may have touched it).
    virtual unsigned getUserValue(const QVariant &value, int userTypeId, const void *moduleKey,
                                  void *destination) = 0;
    virtual unsigned readUserValue(const QVariant &value, int userTypeId, const void *moduleKey,
                                   void *destination) = 0;
    // A live user value of the id; with a module key, also made by that
    // module's own handler.
    virtual unsigned isUserValue(const QVariant &value, int userTypeId, const void *moduleKey, bool &out) = 0;
    virtual unsigned isUserValueHolder(const QVariant &value, bool &out) = 0;

    // A new variant holding a script object bound to the property: reading
    // it reads the property, changing it writes the property. 1 when no
    // object could be made (out is then not written).
    virtual unsigned wrapProperty(QObject *object, const QMetaProperty *property, QVariant *&out) = 0;

protected:
    ~mzIVariantService() = default;
};

mzIVariantService *mzComGetVariantService();

class mzComVariantC
{
public:
    mzComVariantC();
    mzComVariantC(const mzComVariantC &other);
    mzComVariantC(bool value);
    mzComVariantC(const mzComBinaryC &value);
    mzComVariantC(const mzComVariantArrayC &value);
    mzComVariantC(double value);
    mzComVariantC(int value);
    mzComVariantC(const mzComStringC &value);
    mzComVariantC(const QString &value);
    mzComVariantC(const QVariant &value);
    mzComVariantC(const char *latin1);
    mzComVariantC(const mzComPtrC &object);
    // The proxy's controlling object.
    mzComVariantC(proxyObjectC *proxy);
    mzComVariantC(QObject *object);
    ~mzComVariantC();

    mzComVariantC &operator=(const mzComVariantC &other);
    mzComVariantC &operator=(bool value);
    mzComVariantC &operator=(const mzComBinaryC &value);
    mzComVariantC &operator=(const mzComVariantArrayC &value);
    mzComVariantC &operator=(double value);
    mzComVariantC &operator=(int value);
    mzComVariantC &operator=(const mzComStringC &value);
    mzComVariantC &operator=(const QString &value);
    mzComVariantC &operator=(const QVariant &value);
    mzComVariantC &operator=(const char *latin1);
    mzComVariantC &operator=(const mzComPtrC &object);
    // Null clears the variant; else the proxy's controlling object.
    mzComVariantC &operator=(proxyObjectC *proxy);
    // Any interface, stored as its mzIUnknown; a null object leaves the
    // variant empty.
    template <class T> void assignObject(const mzComPtrT<T> &object)
    {
        if (object)
            assignUnknown(static_cast<mzIUnknown *>(object.get()));
        else
            clear();
    }
    void assignUnknown(mzIUnknown *object);
    void clear();

    // Strict reads: 0 and the value only when the variant has that kind.
    unsigned get(bool &out) const;
    unsigned get(int &out) const;
    unsigned get(double &out) const;
    unsigned get(mzComStringC &out) const;
    unsigned get(mzComVariantArrayC &out) const;
    unsigned get(mzComBinaryC &out) const;
    unsigned get(mzComPtrC &out) const;
    unsigned get(QString &out) const;
    unsigned get(QVariant &out) const;
    // Into a typed pointer: the held object unchanged (no queryInterface; the
    // caller knows what was sent); 1 and the pointer unchanged without one.
    template <class T> unsigned get(mzComPtrT<T> &out) const
    {
        mzComPtrC object;
        if (get(object) != 0 || !object)
            return 1;
        out = static_cast<T *>(object.get());
        return 0;
    }

    // Converting reads, 0 on success.
    unsigned getExt(bool &out) const;
    unsigned getExt(int &out) const;
    unsigned getExt(double &out) const;
    unsigned getExt(mzComStringC &out) const;
    unsigned getExt(mzComVariantArrayC &out) const;
    unsigned getExt(mzComBinaryC &out) const;
    unsigned getExt(mzComPtrC &out) const;
    unsigned getExt(QString &out) const;
    unsigned getExt(QVariant &out) const;
    // The held object as mzIDispatch; 1 when there is none.
    unsigned getDispatch(mzComPtrT<mzIDispatch> &out) const;

    bool isNumeric() const;
    bool isString() const;
    bool isObjectType() const;
    bool isBool() const;
    bool isBinary() const;
    bool isArray() const;
    // 0 also for values outside the classes (a QObject pointer, a custom value).
    int valueClass() const;
    bool isEmpty() const { return valueClass() == mzComValueEmpty; }
    bool convert(int valueClass);
    bool equals(const mzComVariantC &other, bool loose) const;

    mzComStringC toString() const;
    mzComStringC typeName() const;
    mzComStringC typeDescription() const;
    mzComStringC toDisplayString() const;
    QVariant *qVariant() const;
    QVariant toQVariant() const;
    const QVariant &constQVariant() const { return *m_value; }

    // Script variable references and default values.
    bool isObject() const;
    unsigned getSymbolRef(mzComPtrT<mzScriptSymbolRefI> &out) const;
    mzComPtrT<mzScriptSymbolRefI> symbolRef() const;
    bool isVariable() const;
    mzComVariantC derefVariable() const;
    mzComVariantC derefSymbol() const;
    mzComVariantC derefSymbols() const;
    mzComPtrT<mzIDispatch> toDispatch() const;
    mzComVariantC derefObject() const;
    mzComVariantC defaultValue() const;

    // User values of T (see mzComUserValue.h); the handler of T is
    // registered for this module on first use.
    template <class T> unsigned setUserValue(const T &value);
    template <class T> unsigned getUserValue(T &out) const;
    template <class T> bool isUserValue() const;
    bool isUserValueHolder() const;
    // A variant bound to a property of the object (empty when none can be made).
    static mzComVariantC fromProperty(QObject *object, const QMetaProperty &property);

    // The script class that wraps values of a Qt type.
    static void registerTypeClass(int typeId, const mzIIDS &classId);
    static void registerTypeClass(const QString &typeName, const mzIIDS &classId);
    static bool typeClass(int typeId, mzIIDS &out);
    static bool typeClass(const QString &typeName, mzIIDS &out);
    static void registerConverter(int typeId, int order, mzComObjectConverterFn fn);
    static void registerUserTypeClass(int userTypeId, const mzIIDS &classId);

private:
    QVariant *m_value;
};
Q_DECLARE_METATYPE(mzComVariantC)
Q_DECLARE_METATYPE(mzComPtrC)

// Conversions on plain QVariant values, true on success.
bool mzComConvertToBool(const QVariant &value, bool &out);
bool mzComConvertToInt(const QVariant &value, int &out);
bool mzComConvertToLongLong(const QVariant &value, qlonglong &out);
bool mzComConvertToDouble(const QVariant &value, double &out);
bool mzComConvertToString(const QVariant &value, QString &out);
bool mzComConvertToByteArray(const QVariant &value, QByteArray &out);
bool mzComConvertToList(const QVariant &value, QVariantList &out);
// The same, giving false, 0, 0.0 or an empty value when the conversion fails.
bool mzComVariantToBool(const QVariant &value);
int mzComVariantToInt(const QVariant &value);
double mzComVariantToDouble(const QVariant &value);
QString mzComVariantToString(const QVariant &value);
QByteArray mzComVariantToByteArray(const QVariant &value);
QVariantList mzComVariantToList(const QVariant &value);

// The object a value holds: null for empty and plain values, the object of an
// "mzIUnknownC" value, else whatever object the variant service makes of it.
mzComPtrC mzComObjectFromQVariant(const QVariant &value);
mzComPtrT<mzIDispatch> mzComDispatchFromQVariant(const QVariant &value);

// For the Qt signal bridge: an object made of the variant's value only by a
// registered class, converter or cached proxy; false when there is none.
bool mzComWrapRegisteredValue(const mzComVariantC &value, mzComPtrC &out);

#include "TavoCore/mzcom/mzComUserValue.h"

template <class T> unsigned mzComVariantC::setUserValue(const T &value)
{
    mzComUserTypeHandlerS &handler = mzComUserTypeT<T>::handler();
    mzIVariantService *service = mzComGetVariantService();
    if (handler.typeIndex == 0)
        service->registerUserType(mzComModuleKey(), handler);
    return service->setUserValue(*m_value, handler.typeIndex, mzComModuleKey(), &value);
}

template <class T> unsigned mzComVariantC::getUserValue(T &out) const
{
    mzComUserTypeHandlerS &handler = mzComUserTypeT<T>::handler();
    mzIVariantService *service = mzComGetVariantService();
    if (handler.typeIndex == 0)
        service->registerUserType(mzComModuleKey(), handler);
    return service->getUserValue(*m_value, handler.typeIndex, mzComModuleKey(), &out);
}

template <class T> bool mzComVariantC::isUserValue() const
{
    mzComUserTypeHandlerS &handler = mzComUserTypeT<T>::handler();
    mzIVariantService *service = mzComGetVariantService();
    if (handler.typeIndex == 0)
        service->registerUserType(mzComModuleKey(), handler);
    bool is = false;
    service->isUserValue(*m_value, handler.typeIndex, mzComModuleKey(), is);
    return is;
}
