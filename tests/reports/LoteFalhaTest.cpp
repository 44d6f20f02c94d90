// How the batch ends when its file cannot be written: the exit code and the message follow the
// kind of the fault that the writer took where the write failed, never the wording of a
// writer's message. Real failures (a file size limit, a missing folder) for the three outputs,
// on both backends.
#include "DadosDevolucao.h"

#include "data/DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/report/ReportError.h"
#include "reports/RDevolucaoLote.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using platform::FileFault;
using Kind = platform::FileFault::Kind;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// Exercises the mapping from a failure to an exit code and message at three levels: a bare file
// fault given to falhaDeGravacao, an exception object given to falha, and a real batch run whose
// ReportError goes through that same falha. The first two levels need no database and use fixed
// words in place of the system's text. The last runs once per backend, on a filled test database
// with outputs going into a temporary folder. This constant is the action part that opens the
// expected messages of the first two levels.
const QString kAcao = u"Não foi possível gravar o arquivo \"x.pdf\""_s;

TEST(LoteFalhaTest, CadaCausaTemSeuCodigoDeSaidaESuaMensagem) {
    const struct {
        const char* nome;
        Kind kind;
        // A limit of -1 stands for no known process limit and adds nothing to the message; 4096
        // adds the parenthesis with the byte count. Both rows with Kind::FileTooLarge are needed,
        // since the kind alone does not decide the suffix.
        qint64 limite;
        int codigo;
        QString mensagem;
    } casos[] = {
        {"disco cheio", Kind::NoSpace, -1, 1, kAcao + u": palavras do sistema"_s},
        // A limit of this process is named: the user may not know that one was set.
        {"limite do processo", Kind::FileTooLarge, 4096, 1,
         kAcao + u": palavras do sistema (este processo grava arquivos de no máximo 4096 bytes)"_s},
        {"maior arquivo do sistema de arquivos", Kind::FileTooLarge, -1, 1,
         kAcao + u": palavras do sistema"_s},
        {"sem permissão", Kind::Permission, -1, 1, kAcao + u": palavras do sistema"_s},
        {"pasta que falta", Kind::NotFound, -1, 1, kAcao + u": palavras do sistema"_s},
        {"outra", Kind::Other, -1, 1, kAcao + u": palavras do sistema"_s},
    };
    for (const auto& c : casos) {
        const RDevolucaoLote::Falha f = RDevolucaoLote::falhaDeGravacao(
            FileFault{c.kind, u"palavras do sistema"_s, c.limite, kAcao});
        EXPECT_EQ(f.codigoSaida, c.codigo) << c.nome;
        EXPECT_EQ(f.mensagem, c.mensagem) << c.nome;
    }
}

TEST(LoteFalhaTest, OCodigoVemDoTipoNaoDasPalavrasDeQuemEscreveu) {
    const FileFault cheio{Kind::NoSpace, u"Não há espaço disponível no dispositivo"_s, -1, kAcao};
    // The expected text comes from the fault itself, so the loop proves that the exception's own
    // words are ignored even when they are empty.
    const RDevolucaoLote::Falha esperada{1, cheio.message()};
    // However a writer words its message (Qt's "Unknown error" included), the cause is the
    // fault's.
    for (const QString& palavras :
         {QString(kAcao + u": Unknown error"_s), u"Could not write x.pdf."_s, QString()}) {
        const RDevolucaoLote::Falha f =
            RDevolucaoLote::falha(platform::ReportError(palavras, cheio));
        EXPECT_EQ(f.codigoSaida, esperada.codigoSaida) << palavras.toStdString();
        EXPECT_EQ(f.mensagem, esperada.mensagem) << palavras.toStdString();
    }
    // Exceptions that carry no file fault: their own text passes through unchanged, and the type
    // picks the code, 2 for a refused request (std::invalid_argument) and 1 for a layout or
    // database error.
    const struct {
        const char* nome;
        std::function<void()> lanca;
        int codigo;
        QString mensagem;
    } outras[] = {
        {"pedido recusado", [] { throw std::invalid_argument("unknown break \"Z\""); }, 2,
         u"unknown break \"Z\""_s},
        {"relatório que não se monta",
         [] { throw platform::ReportError(u"A faixa \"detalhe\" não cabe"_s); }, 1,
         u"A faixa \"detalhe\" não cabe"_s},
        {"erro do banco", [] { throw platform::DbError(u"ORA-01722: invalid number"_s); }, 1,
         u"ORA-01722: invalid number"_s},
    };
    for (const auto& c : outras) {
        try {
            c.lanca();
        } catch (const std::exception& e) {
            const RDevolucaoLote::Falha f = RDevolucaoLote::falha(e);
            EXPECT_EQ(f.codigoSaida, c.codigo) << c.nome;
            EXPECT_EQ(f.mensagem, c.mensagem) << c.nome;
        }
    }
}

class LoteFalhaBancoTest : public ::testing::TestWithParam<Backend> {
protected:
    // The order matters: the database must exist and hold its rows before the data module is
    // attached to its driver.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        dados::insere(host->db());
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1->attach(host->db().driver());
        ASSERT_TRUE(dir.isValid());
    }
    // The module goes first because it is attached to the driver reached through host. Resetting
    // an empty pointer does nothing, so a SetUp that stopped early needs no special case.
    void TearDown() override {
        dm.reset();
        host.reset();
    }

    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<TDataModule_Library> dm;
    QTemporaryDir dir;
};

TEST_P(LoteFalhaBancoTest, UmaGravacaoQueFalhaTerminaPeloTipoDaCausa) {
    // Taken from the C library at run time, so the expected words follow the system and locale the
    // test runs on.
    const QString efbig = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString enoent = QString::fromLocal8Bit(std::strerror(ENOENT));
    const QString limite = u" (este processo grava arquivos de no máximo 1024 bytes)"_s;
    // Rows with limitado set fail on size, the others on the folder "falta", which is never
    // created. The spreadsheet's missing folder is the exception in wording: it expects a sentence
    // naming the folder instead of the ENOENT text.
    const struct {
        const char* nome;
        QString item; // the output item of the request
        QString arquivo;
        bool limitado;
        Kind kind;
        QString causa;
    } casos[] = {
        {"PDF além do limite", u"pdf"_s, u"r.pdf"_s, true, Kind::FileTooLarge, efbig + limite},
        {"arquivo de relatório além do limite", u"archive"_s, u"r.raf"_s, true, Kind::FileTooLarge,
         efbig + limite},
        {"planilha além do limite", u"xlsx"_s, u"r.xlsx"_s, true, Kind::FileTooLarge,
         efbig + limite},
        {"PDF numa pasta que falta", u"pdf"_s, u"falta/r.pdf"_s, false, Kind::NotFound, enoent},
        {"arquivo de relatório numa pasta que falta", u"archive"_s, u"falta/r.raf"_s, false,
         Kind::NotFound, enoent},
        {"planilha numa pasta que falta", u"xlsx"_s, u"falta/r.xlsx"_s, false, Kind::NotFound,
         u"a pasta \"%1\" não existe"_s.arg(QDir::toNativeSeparators(dir.filePath(u"falta"_s)))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = dir.filePath(c.arquivo);
        // The archive has its own wording, with "de relatório" and no quotes around the path; PDF
        // and spreadsheet share the quoted form.
        const QString acao = c.item == u"archive"_s
                                 ? u"Não foi possível gravar o arquivo de relatório %1"_s.arg(
                                       QDir::toNativeSeparators(arquivo))
                                 : u"Não foi possível gravar o arquivo \"%1\""_s.arg(
                                       QDir::toNativeSeparators(arquivo));
        RDevolucaoLote lote(QStringList{u"layout=A"_s, u"quebra=D"_s, u"de=01/03/2026"_s,
                                        u"ate=31/03/2026"_s, u"empresa=0"_s,
                                        c.item + u'=' + arquivo});
        std::optional<RDevolucaoLote::Falha> falha;
        std::optional<FileFault> causa;
        {
            // The inner block destroys the limit before the checks below and before the next case.
            // The optional stays empty for the missing folder cases, which must fail without any
            // limit.
            std::optional<testsupport::FileSizeLimit> limite;
            if (c.limitado)
                limite.emplace(1024);
            try {
                lote.gera();
            } catch (const platform::ReportError& e) {
                falha = RDevolucaoLote::falha(e);
                causa = e.fault();
                // The exception's own message must already equal the one the batch reports, so
                // both readers of the error see the same text.
                EXPECT_EQ(e.message(), falha->mensagem);
            }
        }
        // An empty falha means gera() returned normally. The assertion ends the test there, before
        // falha is dereferenced, and prints the size of the file found.
        ASSERT_TRUE(falha) << "a file that could not be written was reported as written "
                           << QFileInfo(arquivo).size();
        EXPECT_EQ(causa->kind, c.kind);
        EXPECT_EQ(falha->codigoSaida, 1);
        // For r.pdf under the limit this is the quoted path, then ": ", the EFBIG text and " (este
        // processo grava arquivos de no máximo 1024 bytes)".
        EXPECT_EQ(falha->mensagem, acao + u": "_s + c.causa);
        EXPECT_FALSE(QFile::exists(arquivo));
    }
    // All cases share one folder, so a single look at the end covers them. Hidden entries count
    // too, which catches a leftover temporary file, and so does a "falta" folder that a writer
    // might have created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Backends, LoteFalhaBancoTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
