#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace printtest {

/// One stored cell as an independent reader (openpyxl) sees it.
struct Cell {
    QString type; ///< "n" number, "s" text, "d" date-time (a number with a date format)
    QVariant value;
    QString format;
    double serial = 0; ///< date-time cells: the stored day count (0 is the spreadsheet's day zero)
};

/// The width a column set to `chars` characters is stored with: the writer adds the cell
/// padding (5 pixels of a 7-pixel character).
inline double storedWidth(double chars) {
    return chars + 5.0 / 7.0;
}

struct Sheet {
    QString name;
    QMap<std::pair<int, int>, Cell> cells; ///< (row, column), 0-based
    QMap<QString, double> widths;          ///< column letter -> width set in the file
    int rows() const {
        int n = 0;
        for (auto it = cells.keyBegin(); it != cells.keyEnd(); ++it)
            n = std::max(n, it->first + 1);
        return n;
    }
    bool has(int r, int c) const { return cells.contains({r, c}); }
    Cell at(int r, int c) const { return cells.value({r, c}); }
};

/// Reads an .xlsx back with /usr/bin/python3 and openpyxl; `error` says why it could not.
inline QList<Sheet> readXlsx(const QString& path, QString* error = nullptr) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELTA_XLSX_DUMP), path});
    p.waitForFinished(120000);
    QList<Sheet> sheets;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return sheets;
    }
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue& s : root.value(QStringLiteral("sheets")).toArray()) {
        Sheet sheet;
        const QJsonObject o = s.toObject();
        sheet.name = o.value(QStringLiteral("name")).toString();
        for (const QJsonValue& c : o.value(QStringLiteral("cells")).toArray()) {
            const QJsonObject co = c.toObject();
            sheet.cells.insert(
                {co.value(QStringLiteral("r")).toInt(), co.value(QStringLiteral("c")).toInt()},
                Cell{co.value(QStringLiteral("t")).toString(),
                     co.value(QStringLiteral("v")).toVariant(),
                     co.value(QStringLiteral("f")).toString(),
                     co.value(QStringLiteral("serial")).toDouble()});
        }
        const QJsonObject w = o.value(QStringLiteral("widths")).toObject();
        for (auto it = w.begin(); it != w.end(); ++it)
            sheet.widths.insert(it.key(), it.value().toDouble());
        sheets.append(sheet);
    }
    return sheets;
}

/// The XML of the workbook's n-th sheet (1-based), as an independent unzip reads it; empty
/// when it cannot be read.
inline QByteArray sheetXml(const QString& path, int n = 1) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\n"
                            "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1])"
                            ".read('xl/worksheets/sheet%s.xml' % sys.argv[2]))"),
             path, QString::number(n)});
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

inline QStringList sheetNames(const QList<Sheet>& sheets) {
    QStringList names;
    for (const Sheet& s : sheets)
        names << s.name;
    return names;
}

} // namespace printtest
