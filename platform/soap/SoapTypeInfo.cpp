/*
 * Maps scalar kinds to their catalogue and XML Schema names, which differ for XmlDocument alone.
 */
#include "SoapTypeInfo.h"

namespace platform::soap {

const char* scalarName(Scalar s) {
    switch (s) {
    case Scalar::String:
        return "string";
    case Scalar::Int:
        return "int";
    case Scalar::Short:
        return "short";
    case Scalar::UnsignedByte:
        return "unsignedByte";
    case Scalar::Long:
        return "long";
    case Scalar::Double:
        return "double";
    case Scalar::Boolean:
        return "boolean";
    case Scalar::Decimal:
        return "decimal";
    case Scalar::DateTime:
        return "dateTime";
    case Scalar::AnyType:
        return "anyType";
    case Scalar::XmlDocument:
        return "xmldoc";
    // Both leave the switch and yield an empty string, so callers never get a null pointer.
    case Scalar::None:
    case Scalar::Registered:
        break;
    }
    return "";
}

const char* scalarXsdName(Scalar s) {
    // "xmldoc" is no XML Schema type, so the schema name becomes "anyType".
    if (s == Scalar::XmlDocument)
        return "anyType";
    return scalarName(s);
}

} // namespace platform::soap
