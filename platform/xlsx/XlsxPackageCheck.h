#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace platform {

/// Reads a written .xlsx back and says whether it is whole.
///
/// The spreadsheet library copies each sheet through temporary files whose writes it does not
/// check, so a nearly full disk can leave a sheet cut short inside an otherwise valid package.
/// This reads every part of the package (CRC checked), parses every XML part other than the
/// sheets, and for each sheet counts its rows and cells and looks for its closing tag.
class XlsxPackageCheck {
public:
    /// What one sheet must hold: rows with at least one stored cell, and stored cells.
    struct Tally {
        qint64 rows = 0;
        qint64 cells = 0;
    };

    /// Empty when the file at `path` holds exactly `sheets` (in order) and every part reads
    /// back complete; otherwise the reason it does not.
    static QString verify(const QString& path, const std::vector<Tally>& sheets);
};

} // namespace platform
