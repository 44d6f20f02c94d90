#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

/// A report that cannot be generated or written: a band taller than the page, a layout that
/// makes no progress, an unknown device, a target that cannot be written, a data set that is
/// not open. The message is meant for the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
