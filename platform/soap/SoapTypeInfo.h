#pragma once

#include <QtGlobal>

/// Static descriptions of SOAP contracts, produced by the contract generator. They are plain
/// constant data: the registries bind them to namespaces and XML names, and the serializer
/// walks them. Nothing here owns anything.
namespace platform::soap {

class TRemotable;
class Value;

/// The scalar types of the wire, plus Registered for a type described by a TypeInfo.
enum class Scalar {
    None, ///< no type: an operation without result
    String,
    Int,
    Short,
    UnsignedByte,
    Long,
    Double,
    Boolean,
    Decimal,  ///< owned TXSDecimal
    DateTime, ///< owned TXSDateTime
    AnyType,  ///< QVariant
    XmlDocument,
    Registered,
};

/// Element flags; the catalogue marks are given beside each.
enum Flag : unsigned {
    NoFlag = 0,
    Optional = 1u << 0,    ///< `?`
    Nillable = 1u << 1,    ///< `~`
    Unbounded = 1u << 2,   ///< `*`
    Unqualified = 1u << 3, ///< `^`
    Reference = 1u << 4,   ///< `&`
};

struct TypeInfo;

/// A field's, parameter's or result's type.
struct TypeRef {
    Scalar scalar = Scalar::None;
    const TypeInfo* type = nullptr; ///< set exactly when scalar == Registered
};

/// One property of a data class, in element order.
struct PropertyInfo {
    const char* name;
    TypeRef type;
    unsigned flags;
    /// Reads the value; objects in the result are borrowed from the instance.
    void (*get)(const TRemotable& self, Value& out);
    /// Stores the value through the property's setter; objects in the value pass to the instance.
    void (*set)(TRemotable& self, Value&& in);
    /// The stored predicate (the _Specified flag); null for required properties.
    bool (*stored)(const TRemotable& self);
};

enum class TypeKind { Class, Array, Enumeration, StringAlias };

/// How an array travels.
enum class ArrayForm {
    Literal, ///< one element, one child per item (document/literal)
    Encoded, ///< SOAP 1.1 section 5 encoded array
    Base64,  ///< bytes as one xs:base64Binary text
};

struct TypeInfo {
    TypeKind kind;
    const char* unit; ///< the service unit that declares the type
    const char* name; ///< class or type name
    // Class
    const TypeInfo* elementOf = nullptr; ///< for an element class: the complex type it stands for
    const PropertyInfo* properties = nullptr;
    int propertyCount = 0;
    TRemotable* (*create)() = nullptr;
    // Array
    TypeRef element{};
    const char* itemName = nullptr; ///< null: no item name of its own
    ArrayForm form = ArrayForm::Literal;
    // Enumeration
    const char* const* texts = nullptr;
    int textCount = 0;
};

enum class ParamMode { Value, Var, Out };

struct ParamDecl {
    const char* name;
    TypeRef type;
    ParamMode mode;
};

struct OperationDecl {
    const char* name;
    const ParamDecl* params;
    int paramCount;
    TypeRef result; ///< Scalar::None when the operation has no result
};

/// A port type: an invokable interface whose methods are the operations in declaration order.
struct InterfaceInfo {
    const char* unit;
    const char* name;
    const char* guid;
    const OperationDecl* operations;
    int operationCount;
};

/// Catalogue name of a scalar ("string", "int", ...); empty for None and Registered.
const char* scalarName(Scalar s);
/// XML Schema local name of a scalar ("string", "int", "decimal", "anyType", ...).
const char* scalarXsdName(Scalar s);

} // namespace platform::soap
