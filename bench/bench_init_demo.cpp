// Times the creation of the demo database: schema plus demo data at a scale (default 100),
// on SQLite in a temporary folder, or on PostgreSQL with --database postgresql://...
#include "hostdb/HostDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    // A benchmark shows nothing and must run on a machine without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int scale = 100;
    QString location;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--scale"))
            scale = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--database"))
            location = args.at(i + 1);
    }
    QTemporaryDir dir;
    const hostdb::Location where = hostdb::Location::parse(
        location.isEmpty() ? QStringLiteral("sqlite:") + dir.path() : location);
    QSqlDatabase db = hostdb::open(where, QStringLiteral("bench"), true);
    QElapsedTimer t;
    t.start();
    hostdb::createSchema(db);
    hostdb::generateDemo(db, hostdb::DemoOptions{scale, 1});
    const double seconds = t.elapsed() / 1000.0;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT (SELECT count(*) FROM velta.v_boletim_ocorrencia_devolucao) + "
                          "(SELECT count(*) FROM velta_ven.v_relacao_faturamento)"));
    const double rows = q.next() ? q.value(0).toDouble() : 0;
    std::printf("init-demo scale %d on %s: %.2f s, %.0f item+billing rows, %.0f rows/s\n", scale,
                qPrintable(where.toString()), seconds, rows, rows / seconds);
    return 0;
}
