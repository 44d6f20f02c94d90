// The analytic report statement as the module runs it (Oracle text, translated) against the
// same query written by hand in each engine's own dialect, side by side in one run.
//   bench_report_query [--scale N] [--database LOCATION]... [--runs N]
// Without --database: a SQLite demo in a temporary folder, plus PostgreSQL when VELTA_BENCH_PG
// names a server database (the demo is created there too).
#include "data/DataModule_Library.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "reports/RDevolucaoSql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Both statements bind this same range; a different one on either side would make the checksums
// differ.
const QDate kFrom(2026, 1, 1);
const QDate kTo(2026, 12, 31);

// The same statement as a developer would write it for SQLite: ANSI joins, COALESCE, strftime.
// It keeps the Oracle statement's meaning: every nullable operand of || is COALESCEd (Oracle's
// || reads NULL as empty text), and "X = DECODE(:P, 0, X, :P)" also drops the rows where X is
// NULL, since NULL = NULL is not true.
QString handWrittenSqlite() {
    // A parameter of 0 switches its filter off, but the IS NOT NULL tests stand outside the OR and
    // hold even then: with :emp = 0 a row of company 5 stays and one without a company goes. :rep
    // and :mot need no such test, because the inner joins to R and M already drop a NULL in those
    // columns. :tip and :des read NULL as 0 instead, so such rows survive when the filter is off.
    // Values are hashed by position, so the select list must keep the column order of the
    // translated statement.
    return QStringLiteral(R"(
SELECT * FROM (
SELECT COALESCE(F.CODIGO_EMPRESA, '') || ' - ' || COALESCE(F.RAZAO_SOCIAL_EMPRESA, '') AS EMPRESA, F.DATA_MOVIMENTO,
  CASE WHEN :q = 'D' THEN 'Data: ' || COALESCE(strftime('%d/%m/%Y', F.DATA_MOVIMENTO), '')
       WHEN :q = 'M' THEN 'Motivo Devolução: ' || COALESCE(B.CODIGO_MOTIVO_DEVOLUCAO_VENDA, '') || ' - ' || COALESCE(M.DESCRICAO, '')
       WHEN :q = 'C' THEN 'Cliente: ' || COALESCE(F.CODIGO_CLIENTE, '') || ' - ' || COALESCE(F.RAZAO_SOCIAL_CLIENTE, '')
       ELSE 'Produto: ' || COALESCE(F.CODIGO_PRODUTO, '') || ' - ' || COALESCE(F.DESCRICAO_PRODUTO, '') END AS QUEBRA,
  F.CODIGO_EMPRESA AS ORDEM_EMPRESA, F.DATA_MOVIMENTO AS ORDEM_QUEBRA,
  'Destino: ' || COALESCE(B.CODIGO_DESTINO, '') || ' - ' || COALESCE(B.DESC_DESTINO, '') || '         Almoxarifado: '
    || COALESCE(B.CODIGO_ALMOXARIFADO, '') || ' - ' || COALESCE(A.NOME, '') AS DESTINO,
  F.NUMERO_NOTA_FISCAL, B.NUMERO_NOTA_VENDA, B.ID_BOLETIM_OCORRENCIA_DEV AS NUMERO_BO,
  B.CODIGO_CLIENTE AS CODIGO_CLIENTE_ITEM, C.RAZAO_SOCIAL AS RAZAO_CLIENTE_ITEM, R.CODIGO_REPRESENTANTE,
  R.RAZAO_SOCIAL AS RAZAO_REPRESENTANTE_ITEM, B.CODIGO_PRODUTO_ITEM, B.DESC_PRODUTO_ITEM, B.PRECO_VENDA,
  B.NUMERO_CAIXA_RECEPCAO AS NUMERO_CAIXA, B.CODIGO_SIF_RECEPCAO AS CODIGO_SIF,
  round(COALESCE(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA), 2) AS QUANTIDADE_RECEPCAO,
  COALESCE(B.PESO_RECEPCAO, F.PESO_DEVOLVIDO) AS PESO_RECEPCAO, F.VALOR_UNITARIO_ITEM,
  B.CODIGO_MOTIVO_DEVOLUCAO_ITEM, MI.DESCRICAO AS DESC_MOTIVO_DEVOLUCAO_ITEM,
  round(CASE B.CODIGO_UNIDADE_MEDIDA WHEN 'KG' THEN COALESCE(B.PESO_RECEPCAO, B.PESO) * F.VALOR_UNITARIO_ITEM
        ELSE COALESCE(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA) * F.VALOR_UNITARIO_ITEM END, 2) AS VALOR_TOTAL_ITEM_BO
FROM velta_ven.v_relacao_faturamento F
JOIN velta.v_boletim_ocorrencia_devolucao B
  ON B.ID_BOLETIM_OCORRENCIA_DEV = F.ID_BOLETIM_OCORRENCIA_DEV AND B.SEQUENCIAL_PRODUTO = F.SEQUENCIAL_PRODUTO
JOIN velta_ven.motivo_devolucao_venda M ON M.CODIGO_MOTIVO_DEVOLUCAO_VENDA = B.CODIGO_MOTIVO_DEVOLUCAO_VENDA
JOIN velta_fin.cliente C ON C.CODIGO_CLIENTE = B.CODIGO_CLIENTE_VENDA
JOIN velta_fin.representante R ON R.CODIGO_REPRESENTANTE = B.CODIGO_REPRESENTANTE
JOIN velta_ven.motivo_devolucao_venda MI ON MI.CODIGO_MOTIVO_DEVOLUCAO_VENDA = B.CODIGO_MOTIVO_DEVOLUCAO_ITEM
LEFT JOIN velta_fin.tipo_cliente T ON T.SEQUENCIAL_TIPO_CLIENTE = C.SEQUENCIAL_TIPO_CLIENTE
JOIN velta_ven.linha L ON L.SEQUENCIAL_LINHA = B.SEQUENCIAL_LINHA
LEFT JOIN velta_mat.almoxarifado A ON A.CODIGO_ALMOXARIFADO = B.CODIGO_ALMOXARIFADO
JOIN velta_mat.nota_entrada NE ON NE.SEQUENCIAL_NOTA_ENTRADA = F.SEQUENCIAL_NOTA_SAIDA
WHERE F.ORIGEM = 'D' AND F.DATA_MOVIMENTO BETWEEN :di AND :df
  AND B.CODIGO_EMPRESA IS NOT NULL AND (:emp = 0 OR B.CODIGO_EMPRESA = :emp)
  AND B.SEQUENCIAL_REGIAO_VENDA IS NOT NULL AND (:reg = 0 OR B.SEQUENCIAL_REGIAO_VENDA = :reg)
  AND (:rep = 0 OR B.CODIGO_REPRESENTANTE = :rep)
  AND (:tip = 0 OR COALESCE(T.CODIGO_TIPO_CLIENTE, 0) = :tip)
  AND B.CODIGO_CLIENTE IS NOT NULL AND (:cli = 0 OR B.CODIGO_CLIENTE = :cli)
  AND L.CODIGO_LINHA IS NOT NULL AND (:lin = 0 OR L.CODIGO_LINHA = :lin)
  AND F.CODIGO_PRODUTO IS NOT NULL AND (:pro = 0 OR F.CODIGO_PRODUTO = :pro)
  AND (:mot = 0 OR B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = :mot)
  AND (:des = 0 OR COALESCE(B.CODIGO_DESTINO, 0) = :des)
) ORDER BY ORDEM_EMPRESA, ORDEM_QUEBRA, EMPRESA, QUEBRA, DATA_MOVIMENTO, NUMERO_NOTA_FISCAL, NUMERO_BO, CODIGO_PRODUTO_ITEM, NUMERO_CAIXA)");
}

// PostgreSQL flavour: typed parameters, to_char, text casts where a number meets COALESCE(.., '').
QString handWrittenPostgres() {
    // Everything below is literal text replacement, and a pattern that no longer matches is passed
    // over silently. A change of spelling or spacing in the SQLite text has to be repeated here.
    QString s = handWrittenSqlite();
    s.replace(QStringLiteral("strftime('%d/%m/%Y', F.DATA_MOVIMENTO)"),
              QStringLiteral("to_char(F.DATA_MOVIMENTO, 'DD/MM/YYYY')"));
    // The pattern includes the empty-text fallback, so COALESCE(B.CODIGO_DESTINO, 0) in the filter
    // keeps its numeric type.
    for (const char* column :
         {"F.CODIGO_EMPRESA", "B.CODIGO_MOTIVO_DEVOLUCAO_VENDA", "F.CODIGO_CLIENTE",
          "F.CODIGO_PRODUTO", "B.CODIGO_DESTINO", "B.CODIGO_ALMOXARIFADO"})
        s.replace(QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(column)),
                  QStringLiteral("COALESCE(%1::text, '')").arg(QLatin1String(column)));
    s.replace(QStringLiteral(":q "), QStringLiteral(":q::text "));
    // The date parameters are matched without a trailing space, since :df ends its line.
    s.replace(QStringLiteral(":di"), QStringLiteral(":di::date"));
    s.replace(QStringLiteral(":df"), QStringLiteral(":df::date"));
    // Names the subquery, which SQLite does not need but PostgreSQL has long insisted on.
    s.replace(QStringLiteral(") ORDER BY"), QStringLiteral(") AS q ORDER BY"));
    // The trailing space picks the occurrence compared with 0: ":emp = 0" becomes ":emp::int = 0",
    // while the one before the closing parenthesis stays uncast and takes its type from the other
    // operand.
    for (const char* p : {"emp", "reg", "rep", "tip", "cli", "lin", "pro", "mot", "des"})
        s.replace(QLatin1Char(':') + QLatin1String(p) + QLatin1Char(' '),
                  QLatin1Char(':') + QLatin1String(p) + QStringLiteral("::int "));
    return s;
}

/// Row count and an order-independent checksum of every value, in a form that does not
/// depend on how a driver hands the value over (date or ISO text, integer or double).
struct Rows {
    qint64 count = 0;
    // Wraps modulo 2^64, which does no harm to a comparison for equality.
    quint64 checksum = 0;

    void add(const QVariant* values, int n) {
        QByteArray row;
        for (int i = 0; i < n; ++i) {
            const QVariant& v = values[i];
            // The separator keeps the values "1", "23" apart from "12", "3".
            row += '\x1f';
            // NULL gets a mark of its own, so it does not hash like empty text.
            if (v.isNull()) {
                row += "\x01N";
                continue;
            }
            switch (v.metaType().id()) {
            case QMetaType::QDate:
            case QMetaType::QDateTime:
                // Only the day counts; a time of day is dropped, as in the text branch below.
                row += v.toDate().toString(Qt::ISODate).toUtf8();
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
                // Four decimals for integers and doubles alike: 3 and 3.0 both give "3.0000".
                row += QByteArray::number(v.toDouble(), 'f', 4);
                break;
            default: {
                // SQLite's dates are ISO text; SQLite's numbers may come as text too.
                const QString text = v.toString();
                bool number = false;
                // Numbers are tried before dates: "12.5" becomes "12.5000", whereas
                // "2026-03-05T00:00:00" is no number and is cut to "2026-03-05". Codes such as
                // "007" and "7" therefore count as equal.
                const double d = text.toDouble(&number);
                if (number)
                    row += QByteArray::number(d, 'f', 4);
                else if (text.size() >= 10 &&
                         QDate::fromString(text.left(10), Qt::ISODate).isValid())
                    row += text.left(10).toUtf8();
                else
                    row += text.toUtf8();
            }
            }
        }
        // FNV-1a of the row; rows that tie in the ORDER BY may come in either order, so the
        // rows' hashes are summed.
        quint64 h = 1469598103934665603ULL;
        for (const char c : std::as_const(row)) {
            // The cast keeps bytes from 0x80 up, such as those of accented letters in UTF-8, from
            // being sign-extended into the high bits of the hash.
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
        // A sum rather than an XOR, under which two identical rows would cancel out.
        checksum += h;
        ++count;
    }
    bool operator==(const Rows& o) const { return count == o.count && checksum == o.checksum; }
};

// The time covers preparing, binding, executing, fetching and hashing, the same span that
// runTranslated measures, so the hashing weighs on both sides. Returns nanoseconds and replaces
// whatever `rows` held.
qint64 runHandWritten(QSqlDatabase db, const QString& sql, Rows& rows) {
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    // Both settings come before the execution they steer: forward-only spares the caching of rows
    // already passed, and the precision policy asks for numerics as doubles.
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(sql))
        qFatal("prepare: %s", qPrintable(q.lastError().text()));
    q.bindValue(QStringLiteral(":q"), QStringLiteral("D"));
    // SQLite gets ISO text, because its dates are stored that way; with fixed-width fields,
    // comparing the texts orders them as dates.
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    q.bindValue(QStringLiteral(":di"),
                sqlite ? QVariant(kFrom.toString(Qt::ISODate)) : QVariant(kFrom));
    q.bindValue(QStringLiteral(":df"),
                sqlite ? QVariant(kTo.toString(Qt::ISODate)) : QVariant(kTo));
    // Zero turns off all nine optional filters, as runTranslated does under the full parameter
    // names.
    for (const char* p : {"emp", "reg", "rep", "tip", "cli", "lin", "pro", "mot", "des"})
        q.bindValue(QLatin1Char(':') + QLatin1String(p), 0);
    if (!q.exec())
        qFatal("exec: %s", qPrintable(q.lastError().text()));
    // bench passes the same object in every run, so the earlier totals must go.
    rows = Rows();
    const int columns = q.record().count();
    std::vector<QVariant> values(columns);
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = q.value(i);
        rows.add(values.data(), columns);
    }
    // next() returns false at the end and on an error alike; without this check a broken read
    // would pass for a short result.
    if (q.lastError().isValid())
        qFatal("fetch: %s", qPrintable(q.lastError().text()));
    return t.nsecsElapsed();
}

// Reaches the database through the alias name, so bench must have attached that alias to a
// connection first.
qint64 runTranslated(Rows& rows) {
    QElapsedTimer t;
    t.start();
    platform::Query q{TDataModule_Library::DatabaseName()};
    q.setForwardOnly(true);
    q.setSql(RDevolucaoSql::analitico(u'D'));
    q.setText(QStringLiteral("QUEBRA"), QStringLiteral("D"));
    for (const char* p : {"CODIGO_EMPRESA", "SEQUENCIAL_REGIAO_VENDA", "CODIGO_REPRESENTANTE",
                          "CODIGO_TIPO_CLIENTE", "CODIGO_CLIENTE", "CODIGO_LINHA", "CODIGO_PRODUTO",
                          "CODIGO_MOTIVO_DEVOLUCAO_VENDA", "CODIGO_DESTINO"})
        q.setFloat(QLatin1String(p), 0);
    q.setDate(QStringLiteral("DATA_INICIAL"), kFrom);
    q.setDate(QStringLiteral("DATA_FINAL"), kTo);
    q.open();
    rows = Rows();
    const int columns = q.fieldCount();
    std::vector<QVariant> values(columns);
    // open() already stands on the first row, so the end is tested before advancing, unlike the
    // QSqlQuery loop, which has to call next() first.
    for (; !q.eof(); q.next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = q.field(i).value();
        rows.add(values.data(), columns);
    }
    return t.nsecsElapsed();
}

// Takes a copy, so the caller's order is left alone. An even count averages the two middle values:
// for six runs, v[2] and v[3]. Needs at least one element.
template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// False when the two sides do not return the same rows: then no time is worth reporting.
bool bench(const hostdb::Location& where, int scale, bool create, int runs) {
    // The location is part of the connection name, so that each database gets a connection of its
    // own.
    QSqlDatabase db = hostdb::open(where, QStringLiteral("bench-") + where.toString(), true);
    if (create) {
        QElapsedTimer t;
        t.start();
        hostdb::createSchema(db);
        hostdb::generateDemo(db, hostdb::DemoOptions{scale, 1});
        std::printf("%s: demo scale %d created in %.1f s\n", qPrintable(where.toString()), scale,
                    t.elapsed() / 1000.0);
    }
    // The alias is attached to the driver of the connection just opened, so both statements run on
    // the same session and the same data. It lasts until this function returns, and the next
    // location sets up its own.
    platform::Database alias(TDataModule_Library::DatabaseName());
    alias.attach(db.driver());
    const QString native =
        where.backend == hostdb::Backend::SQLite ? handWrittenSqlite() : handWrittenPostgres();
    const char* name = where.backend == hostdb::Backend::SQLite ? "SQLite" : "PostgreSQL";
    Rows rowsT, rowsH;
    // These two results are also compared, so a mismatch is found before any time is taken.
    runTranslated(rowsT); // warm the caches once for both
    runHandWritten(db, native, rowsH);
    if (!(rowsT == rowsH)) {
        std::fprintf(stderr,
                     "%s: the two statements differ: translated %lld rows (checksum %016llx), "
                     "hand-written %lld rows (checksum %016llx)\n",
                     name, static_cast<long long>(rowsT.count),
                     static_cast<unsigned long long>(rowsT.checksum),
                     static_cast<long long>(rowsH.count),
                     static_cast<unsigned long long>(rowsH.checksum));
        return false;
    }
    std::vector<qint64> translated, hand;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        // Alternate which side goes first, so that neither always meets the warmer cache.
        qint64 tt, th;
        if (i % 2 == 0) {
            tt = runTranslated(rowsT);
            th = runHandWritten(db, native, rowsH);
        } else {
            th = runHandWritten(db, native, rowsH);
            tt = runTranslated(rowsT);
        }
        // Checked again in each timed run, so a pair enters the figures only if both sides
        // returned the same rows.
        if (!(rowsT == rowsH)) {
            std::fprintf(stderr, "%s: run %d returned different rows\n", name, i + 1);
            return false;
        }
        translated.push_back(tt);
        hand.push_back(th);
        // The two times of a pair lie close together, so a slow spell of the machine tends to hit
        // both and largely cancels out: 120 ms against 100 ms gives 1.20.
        ratios.push_back(double(tt) / double(th));
    }
    // The last figure is the median of the pairs' ratios, which need not equal the quotient of the
    // two medians printed before it.
    std::printf("%-12s rows %lld (checksums equal)  translated %8.1f ms  hand-written %8.1f ms  "
                "median ratio %.2f (%d pairs)\n",
                name, static_cast<long long>(rowsT.count), median(translated) / 1e6,
                median(hand) / 1e6, median(ratios), runs);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A benchmark shows nothing and must run on a machine without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before this constructor, which is where the platform
    // plugin is chosen.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int scale = 100, runs = 6;
    QStringList locations;
    // Each argument is looked at together with its successor, so an option at the very end without
    // a value is ignored, as are unknown ones. --database may be repeated.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--scale"))
            scale = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--database"))
            locations << args.at(i + 1);
    }
    QTemporaryDir dir;
    // Only the default locations get a schema and demo data; a database named on the command line
    // is measured with what it holds, and --scale has no effect on it.
    const bool create = locations.isEmpty();
    if (create) {
        locations << QStringLiteral("sqlite:") + dir.path();
        if (qEnvironmentVariableIsSet("VELTA_BENCH_PG"))
            locations << qEnvironmentVariable("VELTA_BENCH_PG");
    }
    bool same = true;
    for (const QString& l : locations)
        same = bench(hostdb::Location::parse(l), scale, create, runs) && same;
    return same ? 0 : 1;
}
