#include "PdfOutput.h"

#include "PagePainter.h"
#include "ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace platform {

class PdfOutput::Impl {
public:
    QString path;
    QSaveFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    PagePainter pagePainter;
    int pages = 0;
};

PdfOutput::PdfOutput(const QString& path, const QString& title) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(QDir::toNativeSeparators(path), d->file.errorString()));
    d->writer = std::make_unique<QPdfWriter>(&d->file);
    d->writer->setCreator(QStringLiteral("Velta"));
    d->writer->setTitle(title.isEmpty() ? QFileInfo(path).completeBaseName() : title);
    d->writer->setResolution(1200);
    d->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
}

PdfOutput::~PdfOutput() {
    if (d->painter.isActive())
        d->painter.end();
    // Without commit() the temporary file goes away with QSaveFile.
}

void PdfOutput::addPage(const ReportPage& page) {
    const QPageSize size(page.sizeMm, QPageSize::Millimeter);
    d->writer->setPageSize(size);
    d->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    if (d->pages == 0) {
        if (!d->painter.begin(d->writer.get()))
            throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".")
                                  .arg(QDir::toNativeSeparators(d->path)));
    } else if (!d->writer->newPage()) {
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".")
                              .arg(QDir::toNativeSeparators(d->path)));
    }
    ++d->pages;
    d->pagePainter.paint(d->painter, page, QPointF(0, 0), d->writer->resolution() / 25.4);
    if (d->file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(QDir::toNativeSeparators(d->path), d->file.errorString()));
}

void PdfOutput::commit() {
    if (d->pages == 0)
        addPage(ReportPage{1, QSizeF(210, 297), {}});
    d->painter.end();
    if (!d->file.commit())
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(QDir::toNativeSeparators(d->path), d->file.errorString()));
}

} // namespace platform
