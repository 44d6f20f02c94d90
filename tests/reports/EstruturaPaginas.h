#pragma once

#include "platform/report/ReportPage.h"

#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace platform {
class Report;
}

/// Reads laid-out pages back into the bands they were made of, by the kinds, fonts and places
/// of the report's own elements, and checks what a reader of the pages relies on:
/// - every item of every page belongs to a band placed where the bands before it end;
/// - every group header, first or reprinted, names the group of the rows and footers beneath
///   it;
/// - no page ends with a group header;
/// - every footer's and the summary's sums are the sums of their rows, taken from the data;
/// - every value shows whole: a detail text is the row's value as formatted (its wrapped lines
///   joined), or for text its start followed by "…"; no text is wider than the box it was
///   drawn in.
///
/// `linhas` are the report's rows in the order the report reads them, by upper-case field name.
class EstruturaPaginas {
public:
    EstruturaPaginas(const platform::Report& report, QVector<QVariantMap> linhas);

    /// The faults found, one line each naming its page; empty when the pages are sound.
    QStringList verifica(const QVector<platform::ReportPage>& paginas) const;

private:
    const platform::Report& m_report;
    QVector<QVariantMap> m_linhas;
};
