#pragma once

#include "SoapTypeInfo.h"

namespace platform::soap {

/// Base of every data class that travels in SOAP messages. A new instance has every field
/// empty, zero or nil. Copying is not offered: instances own what their fields hold.
class TRemotable {
public:
    TRemotable() = default;
    virtual ~TRemotable();
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;

    /// The static description the serializer walks; null for the scalar helper classes.
    virtual const TypeInfo* soapType() const { return nullptr; }
};

} // namespace platform::soap
