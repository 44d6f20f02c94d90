/*
 * Converts between the C++ types of properties and Value, by toValue overloads in one direction
 * and FromValue specializations in the other. getField and setField tie these to a member given as
 * a template argument, so an instantiation needs no state, and the setter's parameter type selects
 * the conversion. A property type without a matching conversion does not compile. Objects are lent
 * when a field is read and handed over when one is set.
 */
#pragma once

#include "TRemotable.h"
#include "Value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <type_traits>

class QDomDocument;

/// The glue between generated data classes and Value: one instantiation per property reads its
/// field and calls its setter, so the generated property tables stay one line per property.
namespace platform::soap {

inline Value toValue(const QString& v) {
    return Value::fromString(v);
}
inline Value toValue(bool v) {
    return Value::fromBool(v);
}
inline Value toValue(qint16 v) {
    return Value::fromInt(v);
}
inline Value toValue(quint8 v) {
    return Value::fromInt(v);
}
inline Value toValue(qint32 v) {
    return Value::fromInt(v);
}
inline Value toValue(qint64 v) {
    return Value::fromInt(v);
}
inline Value toValue(double v) {
    return Value::fromDouble(v);
}
// The field keeps its pointer, so the object is lent and not owned by the Value. A pointer to a
// derived class selects this overload rather than bool, because C++ ranks conversion to a base
// pointer higher.
inline Value toValue(const TRemotable* v) {
    return Value::borrow(v);
}
inline Value toValue(const QVariant& v) {
    return Value::fromVariant(v);
}
inline Value toValue(const QByteArray& v) {
    return Value::fromBytes(v);
}
inline Value toValue(const std::shared_ptr<QDomDocument>& v) {
    return Value::fromDocument(v);
}
template <class E>
requires std::is_enum_v<E> Value toValue(E v) {
    return Value::fromEnum(int(v));
}
template <class T> Value toValue(const std::optional<T>& v) {
    return v ? toValue(*v) : Value::nil();
}
template <class T> Value toValue(const QList<T>& list) {
    Value out = Value::list();
    for (const T& item : list)
        out.append(toValue(item));
    return out;
}

/// The C++ value of a Value; objects pass from the Value to the result.
template <class T, class = void> struct FromValue;
template <> struct FromValue<QString> {
    static QString from(Value& v) { return v.toString(); }
};
template <> struct FromValue<bool> {
    static bool from(Value& v) { return v.toBool(); }
};
template <> struct FromValue<double> {
    static double from(Value& v) { return v.toDouble(); }
};
template <> struct FromValue<QVariant> {
    static QVariant from(Value& v) { return v.toVariant(); }
};
template <> struct FromValue<QByteArray> {
    static QByteArray from(Value& v) { return v.toBytes(); }
};
template <> struct FromValue<std::shared_ptr<QDomDocument>> {
    static std::shared_ptr<QDomDocument> from(Value& v) { return v.document(); }
};
// The cast does not check the range, so that has to happen earlier, as parseInteger does for
// values read from a message.
template <class T>
struct FromValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T from(Value& v) { return T(v.toInt()); }
};
template <class T> struct FromValue<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T from(Value& v) { return T(v.toEnum()); }
};
// Taking the object out changes the Value, which is why from() needs a non-const reference. The
// downcast is unchecked and relies on the property table naming the right class.
template <class T> struct FromValue<T*, std::enable_if_t<std::is_base_of_v<TRemotable, T>>> {
    static T* from(Value& v) { return static_cast<T*>(v.takeObject()); }
};
template <class T> struct FromValue<std::optional<T>> {
    static std::optional<T> from(Value& v) {
        if (v.isNil())
            return std::nullopt;
        return FromValue<T>::from(v);
    }
};
// Items are converted in place, so objects in the list leave their items one by one.
template <class T> struct FromValue<QList<T>> {
    static QList<T> from(Value& v) {
        QList<T> out;
        out.reserve(qsizetype(v.items().size()));
        for (Value& item : v.items())
            out.append(FromValue<T>::from(item));
        return out;
    }
};

template <class M> struct SetterArg;
// Matches non-const setters that return void and take one argument. A parameter of const QString&
// gives QString, the form in which FromValue is specialized.
template <class C, class A> struct SetterArg<void (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};

/// PropertyInfo::get of a field.
template <class C, auto Field> void getField(const TRemotable& self, Value& out) {
    // The cast is unchecked: self must really be a C.
    out = toValue(static_cast<const C&>(self).*Field);
}

/// PropertyInfo::set through the property's setter.
template <class C, auto Setter> void setField(TRemotable& self, Value&& in) {
    using Arg = typename SetterArg<decltype(Setter)>::type;
    (static_cast<C&>(self).*Setter)(FromValue<Arg>::from(in));
}

/// PropertyInfo::stored: the _Specified flag.
template <class C, auto Flag> bool storedFlag(const TRemotable& self) {
    return static_cast<const C&>(self).*Flag;
}

} // namespace platform::soap
