/*
 * Carries one value of varying kind and settles who deletes a held object. The factories start
 * from a Nil value and fill in the kind with the field that serves it; moving passes the object
 * and its ownership on together, and release() frees what is still owned.
 */
#include "Value.h"

#include "TRemotable.h"

#include <QDomDocument>

namespace platform::soap {

Value::~Value() {
    release();
}

Value::Value(Value&& other) noexcept
    : m_kind(other.m_kind), m_int(other.m_int), m_double(other.m_double),
      m_string(std::move(other.m_string)), m_object(other.m_object), m_owned(other.m_owned),
      m_items(std::move(other.m_items)), m_bytes(std::move(other.m_bytes)),
      m_variant(std::move(other.m_variant)), m_document(std::move(other.m_document)) {
    // The source must give up the object here, or both destructors would delete it.
    other.m_object = nullptr;
    other.m_owned = false;
    other.m_kind = Kind::Nil;
}

Value& Value::operator=(Value&& other) noexcept {
    // Without this test a self-move would delete the owned object in release() and then keep its
    // dangling pointer.
    if (this == &other)
        return *this;
    release();
    m_kind = other.m_kind;
    m_int = other.m_int;
    m_double = other.m_double;
    m_string = std::move(other.m_string);
    m_object = other.m_object;
    m_owned = other.m_owned;
    m_items = std::move(other.m_items);
    m_bytes = std::move(other.m_bytes);
    m_variant = std::move(other.m_variant);
    m_document = std::move(other.m_document);
    other.m_object = nullptr;
    other.m_owned = false;
    other.m_kind = Kind::Nil;
    return *this;
}

// Pointer and flag are cleared before the delete, so the Value no longer refers to the object
// while its destructor runs. The kind and a borrowed pointer stay as they are; the move assignment
// overwrites them afterwards.
void Value::release() {
    if (m_owned) {
        TRemotable* obj = m_object;
        m_object = nullptr;
        m_owned = false;
        delete obj;
    }
    m_items.clear();
}

Value Value::nil() {
    return {};
}

Value Value::fromBool(bool b) {
    Value v;
    v.m_kind = Kind::Bool;
    v.m_int = b ? 1 : 0;
    return v;
}

Value Value::fromInt(qint64 i) {
    Value v;
    v.m_kind = Kind::Int;
    v.m_int = i;
    return v;
}

Value Value::fromDouble(double d) {
    Value v;
    v.m_kind = Kind::Double;
    v.m_double = d;
    return v;
}

Value Value::fromString(const QString& s) {
    Value v;
    v.m_kind = Kind::String;
    v.m_string = s;
    return v;
}

Value Value::fromEnum(int ordinal) {
    Value v;
    v.m_kind = Kind::Enum;
    v.m_int = ordinal;
    return v;
}

// The cast lets borrowed and owned objects share one field. m_owned stays false, so release()
// leaves a borrowed object alone.
Value Value::borrow(const TRemotable* object) {
    Value v;
    if (object) {
        v.m_kind = Kind::Object;
        v.m_object = const_cast<TRemotable*>(object);
    }
    return v;
}

Value Value::own(TRemotable* object) {
    Value v;
    if (object) {
        v.m_kind = Kind::Object;
        v.m_object = object;
        v.m_owned = true;
    }
    return v;
}

Value Value::list() {
    Value v;
    v.m_kind = Kind::List;
    return v;
}

Value Value::fromBytes(const QByteArray& bytes) {
    Value v;
    v.m_kind = Kind::Bytes;
    v.m_bytes = bytes;
    return v;
}

Value Value::fromVariant(const QVariant& var) {
    Value v;
    v.m_kind = Kind::Variant;
    v.m_variant = var;
    return v;
}

Value Value::fromDocument(std::shared_ptr<QDomDocument> doc) {
    Value v;
    if (doc) {
        v.m_kind = Kind::Document;
        v.m_document = std::move(doc);
    }
    return v;
}

// A borrowed pointer is returned too, and the flag is cleared either way, so ask ownsObject()
// before this call if the difference matters.
TRemotable* Value::takeObject() {
    TRemotable* obj = m_object;
    m_object = nullptr;
    m_owned = false;
    m_kind = Kind::Nil;
    return obj;
}

} // namespace platform::soap
