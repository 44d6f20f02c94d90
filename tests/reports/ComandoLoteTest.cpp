// `velta-host report` end to end on both backends: the PDF read back with pdftotext, the .xlsx
// read back with openpyxl, and the refusals with their exit codes.
#include "DadosDevolucao.h"

#include "tests/support/PdfText.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

struct Resultado {
    // The -1 stands only until roda() fills all three fields. The cases below expect 0 for a
    // written file, 1 when the run itself fails and 2 when the arguments are refused.
    int codigo = -1;
    QString saida, erros;
};

// Each test gets its own database and its own folder, so a test may spoil rows or leave files
// without touching the next one.
class ComandoLoteTest : public ::testing::TestWithParam<Backend> {
protected:
    // The backend check comes first, since the rest needs a database to talk to. The assertions
    // here are fatal: if one fails, GoogleTest does not run the test body, so no test starts on
    // half-prepared data.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        dados::insere(host->db());
        // The host reports only from a complete database; these rows are one.
        QSqlQuery concluida(host->db());
        ASSERT_TRUE(concluida.exec(u"INSERT INTO velta.DEMO_CONCLUIDA (ESCALA, SEMENTE, "
                                   "CONCLUIDA_EM) VALUES (0, 0, 'dados do teste')"_s))
            << concluida.lastError().text().toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    // Members are destroyed in reverse order, so the folder would go before the database.
    // Resetting here lets go of the database while the folder still exists; on a null pointer the
    // reset does nothing.
    void TearDown() override { host.reset(); }

    // Runs the host as a separate process on this test's database, and blocks until it ends. The
    // database and company 1 are fixed here, so callers pass only what varies. Rows a test changes
    // must be committed before this call, because the child reads them over its own connection.
    Resultado roda(const QStringList& args) {
        QProcess p;
        // The suite's own locale (the users' pt_BR.UTF-8): numbers as numero() writes them.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform lets the host start on a machine with no display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        QStringList todos{u"report"_s, u"--database"_s, host->location().toString(), u"--company"_s,
                          u"1"_s};
        // The arguments go as a list, with no shell between, so spaces and accents in a path need
        // no quoting.
        p.start(QStringLiteral(VELTA_HOST_PATH), todos + args);
        // The limit is two minutes. This is EXPECT and not ASSERT because the fatal form returns
        // without a value, which does not compile in a function that returns a Resultado.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    static QString pdfTexto(const QString& pdf) { return testsupport::pdfText(pdf); }
    // Only builds a path and creates nothing, so a later check that the file does not exist really
    // speaks of the host. QTemporaryDir deletes the folder with the fixture.
    QString arquivo(const QString& nome) const { return dir.filePath(nome); }

    std::unique_ptr<TestDatabase> host;
    QTemporaryDir dir;
};

/// A number as the report writes it in the locale the tests run under.
QString numero(double valor, int casas) {
    // Uses the environment's locale, which the child process inherits, so both sides format alike.
    // In pt_BR, 1099.16 with 2 places gives 1.099,16 and 139.62 with 3 places gives 139,620.
    return QLocale::system().toString(valor, 'f', casas);
}

// Dates are day/month/year. Company 0 here is the report's filter, printed as "0 - < Todas >", and
// is separate from the --company 1 that roda() passes.
const QStringList kMarco{u"--de"_s,       u"01/03/2026"_s, u"--ate"_s,
                         u"31/03/2026"_s, u"--empresa"_s,  u"0"_s};

TEST_P(ComandoLoteTest, PdfAnaliticoPorDataLidoDeVolta) {
    const QString pdf = arquivo(u"analitico.pdf"_s);
    const Resultado r = roda(kMarco + QStringList{u"--layout"_s, u"analitico"_s, u"--quebra"_s,
                                                  u"D"_s, u"--pdf"_s, pdf});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_TRUE(r.saida.contains(pdf)) << "says where the file is";
    // Progress goes to stderr and the file's path to stdout, so a script can read the path alone.
    EXPECT_TRUE(r.erros.contains(u"pages written"_s)) << r.erros.toStdString();
    const QString t = pdfTexto(pdf);
    // The two "Data:" headings come from break D, which groups by day. The figures go through
    // numero(), as the page carries them in the locale's format.
    for (const QString& esperado :
         {u"Relatório Devoluções Produto por Destino (Analítico)"_s, u"0 - < Todas >"_s,
          u"01/03/2026 a 31/03/2026"_s, u"Data: 02/03/2026"_s, u"Data: 20/03/2026"_s,
          numero(1099.16, 2), numero(3194.26, 2), numero(139.62, 3), u"TOTAL"_s, u"VEZ62"_s,
          u"VANTOREL - Sistemas Corporativos"_s})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString();
    EXPECT_FALSE(t.contains(u"01/04/2026"_s)) << "April stays out";
    // A PDF reader shows the report's own title, not its component's name.
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString propriedades = QString::fromUtf8(info.readAllStandardOutput());
    // The run of spaces is pdfinfo's own column padding and has to match exactly.
    EXPECT_TRUE(propriedades.contains(
        u"Title:           Relatório Devoluções Produto por Destino (Analítico)"_s))
        << propriedades.toStdString();
    EXPECT_TRUE(propriedades.contains(u"Author:"_s)) << propriedades.toStdString();
}

TEST_P(ComandoLoteTest, PdfSinteticoPorProduto) {
    const QString pdf = arquivo(u"sintetico.pdf"_s);
    const Resultado r = roda(kMarco + QStringList{u"--layout"_s, u"sintetico"_s, u"--quebra"_s,
                                                  u"P"_s, u"--pdf"_s, pdf});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    const QString t = pdfTexto(pdf);
    EXPECT_TRUE(t.contains(u"Relatório Devoluções Produto por Destino (Sintético)"_s));
    EXPECT_TRUE(t.contains(u"Produto: 1002 - Iogurte Natural 170g"_s));
    // The same total as in the analytic report by date: neither the layout nor the break may
    // change the sum.
    EXPECT_TRUE(t.contains(numero(3194.26, 2)));
}

TEST_P(ComandoLoteTest, XlsxComAsLinhasDaConsulta) {
    const QString xlsx = arquivo(u"sintetico.xlsx"_s);
    const Resultado r = roda(kMarco + QStringList{u"--layout"_s, u"sintetico"_s, u"--quebra"_s,
                                                  u"D"_s, u"--xlsx"_s, xlsx});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    QProcess py;
    // This interpreter needs openpyxl installed. With -c, sys.argv[1] is the first argument after
    // the script, here the workbook. Headers are upper-cased so that the case of the column names
    // does not matter. The sums also check cell types: Python cannot add text to a number, so a
    // value stored as text raises an error and the exit code is no longer 0.
    py.start(u"/usr/bin/python3"_s,
             {u"-c"_s,
              u"import openpyxl,sys\n"
              u"ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
              u"rows=list(ws.iter_rows(values_only=True))\n"
              u"h=[str(c).upper() for c in rows[0]]\n"
              u"v=h.index('VALOR_TOTAL_ITEM_BO'); q=h.index('QUANTIDADE_RECEPCAO')\n"
              u"print(ws.title, len(rows)-1, round(sum(r[v] for r in rows[1:]),2),"
              u" round(sum(r[q] for r in rows[1:]),2))\n"_s,
              xlsx});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // In order: the sheet's title, the rows less the header, the total value and the total
    // quantity. Python prints a decimal point in whatever locale, so numero() is not used here.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              u"Relatório 8 3194.26 34.34"_s)
        << "eight synthetic lines (I6 and I7 summed), numbers as numbers";
}

// The analytic sheet holds the statement's columns but not the keys that only order its groups.
TEST_P(ComandoLoteTest, XlsxAnaliticoSemAsChavesDeOrdem) {
    const QString xlsx = arquivo(u"analitico.xlsx"_s);
    const Resultado r = roda(kMarco + QStringList{u"--layout"_s, u"analitico"_s, u"--quebra"_s,
                                                  u"C"_s, u"--xlsx"_s, xlsx});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    QProcess py;
    py.start(u"/usr/bin/python3"_s,
             {u"-c"_s,
              u"import openpyxl,sys\n"
              u"ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
              u"print(' '.join(str(c).upper() for c in next(ws.iter_rows(values_only=True))))\n"_s,
              xlsx});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // Compares the whole header row, so an added, missing or moved column fails the test. A new
    // column in the statement has to be entered here at its place.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              u"EMPRESA DATA_MOVIMENTO QUEBRA DESTINO NUMERO_NOTA_FISCAL NUMERO_NOTA_VENDA "
              u"NUMERO_BO CODIGO_CLIENTE_ITEM RAZAO_CLIENTE_ITEM CODIGO_REPRESENTANTE "
              u"RAZAO_REPRESENTANTE_ITEM CODIGO_PRODUTO_ITEM DESC_PRODUTO_ITEM PRECO_VENDA "
              u"NUMERO_CAIXA CODIGO_SIF QUANTIDADE_RECEPCAO PESO_RECEPCAO VALOR_UNITARIO_ITEM "
              u"CODIGO_MOTIVO_DEVOLUCAO_ITEM DESC_MOTIVO_DEVOLUCAO_ITEM VALOR_TOTAL_ITEM_BO"_s);
}

// A weight that is no number prints as the database holds it, so do the sums over it, and the
// batch names the column and the row on stderr; the file is faithful, so the exit is 0.
TEST_P(ComandoLoteTest, PdfComPesoQueNaoEhNumeroAvisaColunaELinha) {
    const bool pg = GetParam() == Backend::PostgreSQL;
    // SQLite has no NaN (it stores NULL); 9e999 is its infinity.
    QSqlQuery q(host->db());
    // The adjacent literals join before arg() runs, so %1 in the first one is filled. NaN needs
    // its quotes in PostgreSQL, while 9e999 must stay a bare number to overflow to infinity.
    ASSERT_TRUE(q.exec(u"UPDATE velta.v_boletim_ocorrencia_devolucao SET peso_recepcao = %1 "
                       u"WHERE id_boletim_ocorrencia_dev = 1 AND sequencial_produto = 1"_s.arg(
                           pg ? u"'NaN'"_s : u"9e999"_s)))
        << q.lastError().text().toStdString();
    const QString pdf = arquivo(u"nao-numero.pdf"_s);
    const Resultado r = roda(kMarco + QStringList{u"--layout"_s, u"analitico"_s, u"--quebra"_s,
                                                  u"D"_s, u"--pdf"_s, pdf});
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    const QString valor = pg ? u"NaN"_s : u"Infinity"_s;
    // The row number is left open; only the column and the value are pinned.
    const QRegularExpression aviso(
        u"warning: row \\d+, column PESO_RECEPCAO holds %1, which is no number"_s.arg(valor));
    EXPECT_TRUE(aviso.match(r.erros).hasMatch()) << r.erros.toStdString();
    const QString t = pdfTexto(pdf);
    // The warning and the page differ for infinity: stderr says Infinity, the PDF says Infinito.
    // NaN reads the same in both.
    const QString impresso = pg ? u"NaN"_s : u"Infinito"_s;
    // The row, its day's sum and the total: at least three times.
    EXPECT_GE(t.count(impresso), 3) << t.toStdString();
    // 139.62 is the weight total of the untouched rows, which the first test expects to find.
    EXPECT_FALSE(t.contains(numero(139.62, 3))) << "no weight total that leaves the row out";
}

// A text that SQLite kept in a number column is refused as Oracle refuses it: exit 1, no file.
TEST_P(ComandoLoteTest, PdfComTextoNumaColunaNumericaEhRecusado) {
    if (GetParam() == Backend::PostgreSQL)
        GTEST_SKIP() << "a numeric column of PostgreSQL holds no text";
    QSqlQuery q(host->db());
    // The decimal comma keeps SQLite from converting '12,5' to a number, so it stays text.
    ASSERT_TRUE(q.exec(u"UPDATE velta.v_boletim_ocorrencia_devolucao SET peso_recepcao = '12,5' "
                       u"WHERE id_boletim_ocorrencia_dev = 1 AND sequencial_produto = 1"_s))
        << q.lastError().text().toStdString();
    const QString pdf = arquivo(u"texto.pdf"_s);
    const Resultado r = roda(kMarco + QStringList{u"--layout"_s, u"analitico"_s, u"--quebra"_s,
                                                  u"D"_s, u"--pdf"_s, pdf});
    EXPECT_EQ(r.codigo, 1) << r.erros.toStdString();
    EXPECT_TRUE(r.erros.contains(u"ORA-01722: invalid number"_s)) << r.erros.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

// One refused command line: nome labels it in failure messages, mensagem is a fragment looked for
// in stderr, and codigo is the expected exit code.
struct CasoRecusa {
    const char* nome;
    QStringList args;
    const char* mensagem;
    int codigo;
};

TEST_P(ComandoLoteTest, RecusaArgumentosInvalidosComMensagemClara) {
    const QString pdf = arquivo(u"nao.pdf"_s);
    // Complete except for an output, so SemSaida uses it as it stands and other cases add their
    // one fault to it.
    const QStringList ok{u"--layout"_s, u"analitico"_s,  u"--quebra"_s, u"D"_s,
                         u"--de"_s,     u"01/03/2026"_s, u"--ate"_s,    u"31/03/2026"_s};
    // Each case carries a single fault, so the message can be tied to it: February has no 30th,
    // and 01/04 falls after 31/03. PastaInexistente differs in kind: its arguments are well formed
    // and only the writing fails, hence 1 and not 2.
    const QList<CasoRecusa> casos{
        {"OpcaoDesconhecida", ok + QStringList{u"--bogus"_s, u"1"_s, u"--pdf"_s, pdf},
         "unknown option \"--bogus\"", 2},
        {"DataImpossivel",
         {u"--layout"_s, u"analitico"_s, u"--quebra"_s, u"D"_s, u"--de"_s, u"30/02/2026"_s,
          u"--ate"_s, u"31/03/2026"_s, u"--pdf"_s, pdf},
         "is not a date",
         2},
        {"PeriodoInvertido",
         {u"--layout"_s, u"analitico"_s, u"--quebra"_s, u"D"_s, u"--de"_s, u"01/04/2026"_s,
          u"--ate"_s, u"31/03/2026"_s, u"--pdf"_s, pdf},
         "reversed period",
         2},
        {"LayoutDesconhecido",
         {u"--layout"_s, u"resumo"_s, u"--quebra"_s, u"D"_s, u"--de"_s, u"01/03/2026"_s, u"--ate"_s,
          u"31/03/2026"_s, u"--pdf"_s, pdf},
         "unknown layout",
         2},
        {"QuebraDesconhecida",
         {u"--layout"_s, u"analitico"_s, u"--quebra"_s, u"X"_s, u"--de"_s, u"01/03/2026"_s,
          u"--ate"_s, u"31/03/2026"_s, u"--pdf"_s, pdf},
         "unknown break",
         2},
        {"SemSaida", ok, "no output", 2},
        {"MotivoInexistente", ok + QStringList{u"--motivo"_s, u"99"_s, u"--pdf"_s, pdf},
         "Motivo de Devolução Inválido ou não Cadastrado no Sistema!", 2},
        {"PastaInexistente", ok + QStringList{u"--pdf"_s, arquivo(u"falta/relatorio.pdf"_s)}, "",
         1},
    };
    // The checks do not stop the loop, so one run reports all the failing cases. They share one
    // pdf path: a file left by one case also fails those after it, so look at the first name
    // reported.
    for (const CasoRecusa& c : casos) {
        const Resultado r = roda(c.args);
        EXPECT_EQ(r.codigo, c.codigo) << c.nome << ": " << r.erros.toStdString();
        EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.mensagem)))
            << c.nome << ": " << r.erros.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.nome;
    }
    // PastaInexistente writes to its own path, which the check inside the loop does not cover.
    EXPECT_FALSE(QFile::exists(arquivo(u"falta/relatorio.pdf"_s)));
}

// Runs each test above once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ComandoLoteTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
