#pragma once

#include "platform/db/FileFault.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_format;

namespace platform {

class Worksheet;

/// A spreadsheet workbook in the 2007 format (.xlsx), written over libxlsxwriter in its
/// constant-memory mode: memory use does not grow with the number of rows.
///
/// The workbook keeps its sheet names and its file name from one save to the next. Cells exist
/// only during one write (begin() ... save()): every write starts from empty sheets.
///
/// The file is written beside its final name as an unnamed file (or, where the file system has
/// none, under a hidden temporary name ".NAME.xlsx.XXXXXX", locked while written) and given its
/// final name only when complete and read back whole, so a failed, abandoned or killed write
/// never leaves a partial file under the final name, never harms the file that was there, and
/// leaves nothing behind (a named leftover of a killed writer is removed by the next write of
/// the same name once it is clearly stale). An existing file that is not writable is refused.
///
/// Numbers are written in the file format's notation whatever the process locale.
///
/// A failure is told in the module's language, as the PDF's are: "Não foi possível gravar o
/// arquivo "NAME": CAUSE", the cause in the system's words ("Não há espaço disponível no
/// dispositivo", "Arquivo muito grande" under pt_BR), seen where the write failed or, where the
/// library lost it, in the state the target's file system is left in.
class Workbook {
public:
    /// A workbook with one sheet, "Sheet1".
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int sheetCount() const { return static_cast<int>(m_names.size()); }
    QString sheetName(int index) const { return m_names.value(index); }
    /// Names are checked when the file is written (at most 31 characters, none of []:*?/\).
    void setSheetName(int index, const QString& name);
    /// Appends an empty sheet named "Sheet<n>", n being the first number not taken.
    void appendSheet();

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    /// Starts writing fileName(): creates the temporary file and the sheets. False (with
    /// errorString()) when the folder is missing or not writable, the existing file is not
    /// writable, a sheet name is refused, or a write is already under way.
    bool begin();
    bool writing() const { return m_book != nullptr; }
    /// The sheet of that index while writing; nullptr otherwise or for a bad index.
    Worksheet* sheet(int index);
    /// Finishes the write: completes the file, reads it back (every sheet must hold every row
    /// and cell written), flushes it to disk and gives it the name fileName(), replacing any
    /// file there. A symbolic link at fileName() is followed, as QSaveFile does for the PDF: the
    /// file it points to is replaced and the link stays. False (with errorString(), nothing left
    /// behind, the old file untouched) when any step or any earlier cell write failed.
    bool save();
    /// Abandons the write under way, removing the temporary file. Harmless when none is.
    void discard();

    /// The first failure of the current or last write.
    const QString& errorString() const { return m_error; }
    /// That failure's cause as a value, when it is a fault of the file (disk full, no
    /// permission, ...); of kind None for any other failure (a refused sheet name, a cell).
    const FileFault& fault() const { return m_fault; }

private:
    friend class Worksheet;
    void fail(const QString& message);
    /// Fails with "cannot write the file" and the system's words for `error` (errno), or, when
    /// that says nothing, for what the target's file system shows (full, or over this
    /// process's file size limit).
    void failWrite(int error, const QString& otherwise = QString());
    /// Fails with the fault of the file and the message that tells it.
    void failFile(const FileFault& fault);
    void failFile(int error);
    void failFile(FileFault::Kind kind, const QString& why);
    QString cannotWriteAction() const;
    QString cannotWrite(const QString& why) const;
    FileFault faultOf(int error, const QString& otherwise) const;
    bool streamsHealthy();
    void closeBook();
    bool createTemporary(const QString& folder, const QString& name);
    bool publish();
    QByteArray libraryPath() const;
    lxw_format* dateFormat() const { return m_dateFormat; }
    lxw_format* dateTimeFormat() const { return m_dateTimeFormat; }

    QStringList m_names;
    QString m_fileName;
    QString m_tempName;  ///< the named temporary file; empty when the file is unnamed
    int m_tempFd = -1;   ///< the temporary file, kept open (and locked when named)
    QString m_finalName; ///< fileName() with its symbolic links followed
    QString m_error;
    FileFault m_fault;
    lxw_workbook* m_book = nullptr;
    lxw_format* m_dateFormat = nullptr;
    lxw_format* m_dateTimeFormat = nullptr;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
};

} // namespace platform
