#pragma once

#include "ReportPage.h"

#include <QString>
#include <memory>

namespace platform {

/// Writes laid-out pages to a PDF file as they come: texts as runs of glyphs of the embedded
/// font subsets, lines and boxes as paths, images once each, every page's content deflated.
/// The file appears under its name only when commit() succeeds; before that it is a temporary
/// file beside it, removed when the output is destroyed without commit.
class PdfOutput {
public:
    /// Throws ReportError when the file cannot be created (missing folder, no permission).
    PdfOutput(const QString& path, const QString& title = QString());
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    /// The title and author PDF readers show; may be set until commit(). An empty title keeps
    /// the one given at construction (by default the file's name).
    void setDocumentInfo(const QString& title, const QString& author);
    /// Throws ReportError when writing failed (disk full) or a font cannot be embedded.
    void addPage(const ReportPage& page);
    /// Finishes the file and renames it; throws ReportError when writing failed (disk full).
    void commit();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
