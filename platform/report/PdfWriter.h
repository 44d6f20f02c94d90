#pragma once

#include "platform/db/FileFault.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace platform {

/// The object layer of a PDF file: numbered objects written one after another onto a device,
/// streams deflated, and the cross-reference table at the end. The first failure (a write
/// that did not go through, a stream that would not compress) is kept: later writes do
/// nothing, and failed() tells the caller, which must not call the file good.
class PdfWriter {
public:
    explicit PdfWriter(QIODevice& device);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    /// A number for an object written later (objects may refer to it before it is written).
    int reserve();
    /// Starts object `number` ("n 0 obj"); what is appended to out() until endObject() is its body.
    void beginObject(int number);
    void endObject();
    /// The output buffer, for appending an object's body.
    QByteArray& out() { return m_buffer; }
    /// A whole stream object: `dict` holds the entries of its dictionary except the length
    /// and filter; the data is deflated unless `deflate` is false.
    void streamObject(int number, const QByteArray& dict, const QByteArray& data,
                      bool deflate = true);
    /// streamObject() of deflated data, the deflation on a second thread while the caller goes
    /// on (lays out the next page): returns at once. One stream at a time: finishStream()
    /// waits for it and writes its object, with the same bytes streamObject() writes; the
    /// caller writes no other object in between, so that the file's order is its calls'.
    /// `data` is only read, and must stay unchanged until then.
    void startStream(const QByteArray& data);
    void finishStream(int number, const QByteArray& dict);
    bool streamStarted() const { return m_started; }
    /// Writes the cross-reference table and the trailer and flushes everything.
    void finish(int root, int info);

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    /// The first failure as a value (no action: the caller knows what it was writing).
    const FileFault& fault() const { return m_fault; }

    /// Appends a number with at most `decimals` decimals, no exponent, no trailing zeros.
    static void appendReal(QByteArray& out, double value, int decimals = 2);
    static void appendInt(QByteArray& out, long long value);

private:
    void flush();
    void fail(const QString& why);
    /// A write of the device that did not go through; `error` is the errno it left.
    void failWrite(int error);
    /// The object of a stream: the dictionary, the length, the filter, the data.
    void writeStream(int number, const QByteArray& dict, const QByteArray& body, bool deflated);

    QIODevice& m_device;
    QByteArray m_buffer;
    QByteArray m_deflated;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets; ///< by object number; -1 while not written
    QString m_error;
    FileFault m_fault;
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
    class Background;
    std::unique_ptr<Background> m_background; ///< the second thread, from the first startStream()
    bool m_started = false;
};

} // namespace platform
