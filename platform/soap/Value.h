#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QDomDocument;

namespace platform::soap {

class TRemotable;

/// A value on its way between a data object and the wire. Move-only. An object it holds is
/// either borrowed (read from a data object: the object stays its owner's) or owned (built
/// from a response: the Value deletes it unless takeObject() hands it on).
class Value {
public:
    enum class Kind {
        Nil,
        Bool,
        Int,
        Double,
        String,
        Enum,
        Object,
        List,
        Bytes,
        Variant,
        Document
    };

    Value() = default;
    ~Value();
    Value(Value&& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    static Value nil();
    static Value fromBool(bool b);
    static Value fromInt(qint64 i);
    static Value fromDouble(double d);
    static Value fromString(const QString& s);
    static Value fromEnum(int ordinal);
    /// A borrowed object (null gives Nil).
    static Value borrow(const TRemotable* object);
    /// An owned object (null gives Nil).
    static Value own(TRemotable* object);
    static Value list();
    static Value fromBytes(const QByteArray& bytes);
    static Value fromVariant(const QVariant& v);
    static Value fromDocument(std::shared_ptr<QDomDocument> doc);

    Kind kind() const { return m_kind; }
    bool isNil() const { return m_kind == Kind::Nil; }
    bool toBool() const { return m_int != 0; }
    qint64 toInt() const { return m_int; }
    double toDouble() const { return m_double; }
    const QString& toString() const { return m_string; }
    int toEnum() const { return int(m_int); }
    const TRemotable* object() const { return m_object; }
    bool ownsObject() const { return m_owned; }
    /// Hands the object over to the caller (ownership goes with it when the Value owned it).
    TRemotable* takeObject();
    const QByteArray& toBytes() const { return m_bytes; }
    const QVariant& toVariant() const { return m_variant; }
    const std::shared_ptr<QDomDocument>& document() const { return m_document; }

    std::vector<Value>& items() { return m_items; }
    const std::vector<Value>& items() const { return m_items; }
    void append(Value&& item) { m_items.push_back(std::move(item)); }

private:
    void release();

    Kind m_kind = Kind::Nil;
    qint64 m_int = 0;
    double m_double = 0;
    QString m_string;
    TRemotable* m_object = nullptr;
    bool m_owned = false;
    std::vector<Value> m_items;
    QByteArray m_bytes;
    QVariant m_variant;
    std::shared_ptr<QDomDocument> m_document;
};

} // namespace platform::soap
