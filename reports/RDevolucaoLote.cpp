#include "RDevolucaoLote.h"

#include "RDevolucaoLayout.h"
#include "RDevolucaoRelatorio.h"

#include "data/QueryHelpers.h"
#include "platform/db/ArgumentText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/FormatMask.h"
#include "platform/report/PdfOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportGenerator.h"
#include "platform/ui/ExceptionMessage.h"
#include "platform/xlsx/QuerySheetWriter.h"
#include "platform/xlsx/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using F = RDevolucaoFiltro;

namespace {

[[noreturn]] void recusa(const QString& texto) {
    throw std::invalid_argument(texto.toStdString());
}

const QHash<QString, F>& nomesCodigos() {
    static const QHash<QString, F> n{
        {u"empresa"_s, F::Empresa}, {u"regiao"_s, F::RegiaoVenda},
        {u"agente"_s, F::Agente},   {u"tipo_cliente"_s, F::TipoCliente},
        {u"cliente"_s, F::Cliente}, {u"linha"_s, F::Linha},
        {u"produto"_s, F::Produto}, {u"motivo"_s, F::Motivo},
        {u"destino"_s, F::Destino},
    };
    return n;
}

/// A value from the request as a message shows it (quoted, escaped, cut): echoed whole, a
/// line break or 100,000 characters would make the message unreadable or forge more of it.
QString mostrado(const QString& valor) {
    return platform::ArgumentText::quoted(valor);
}

// Whole-text patterns: "$" would also match before a final line break.
QDate leData(const QString& nome, const QString& valor) {
    static const QRegularExpression forma(
        QRegularExpression::anchoredPattern(u"\\d{2}/\\d{2}/\\d{4}"_s));
    const QDate d = QDate::fromString(valor, u"dd/MM/yyyy"_s);
    if (!forma.match(valor).hasMatch() || !d.isValid())
        recusa(u"%1: %2 is not a date (DD/MM/YYYY)"_s.arg(nome, mostrado(valor)));
    return d;
}

/// How the batch ends for each kind of file fault, whatever words a writer chose for it.
struct SaidaPorCausa {
    platform::FileFault::Kind causa;
    int codigoSaida;
};
constexpr SaidaPorCausa kSaidas[] = {
    {platform::FileFault::Kind::NoSpace, RDevolucaoLote::kFalhou},
    {platform::FileFault::Kind::FileTooLarge, RDevolucaoLote::kFalhou},
    {platform::FileFault::Kind::Permission, RDevolucaoLote::kFalhou},
    {platform::FileFault::Kind::NotFound, RDevolucaoLote::kFalhou},
    {platform::FileFault::Kind::Other, RDevolucaoLote::kFalhou},
};

/// The cause as the batch tells it: the system's words, and for this process's own file size
/// limit the limit, which a user who did not set it would not think of.
QString causa(const platform::FileFault& f) {
    if (f.kind == platform::FileFault::Kind::FileTooLarge && f.sizeLimit >= 0)
        return u"%1 (este processo grava arquivos de no máximo %2 bytes)"_s.arg(f.systemText)
            .arg(qulonglong(f.sizeLimit));
    return f.systemText;
}

/// The words for a failed write in `pasta` when its cause can be seen afterwards: a full file
/// system, or this process's file size limit; empty otherwise.
QString causaDaFalhaNaPasta(const QString& pasta) {
    const platform::FileFault f =
        platform::FileFault::ofWrite(0, QDir(pasta).filePath(u"x"_s), QString());
    if (f.kind != platform::FileFault::Kind::NoSpace &&
        f.kind != platform::FileFault::Kind::FileTooLarge)
        return {};
    return causa(f);
}

/// The folder SQLite keeps its temporary files in (sorting, large results), as it picks it.
QString pastaTemporariaSqlite() {
    for (const char* variavel : {"SQLITE_TMPDIR", "TMPDIR"}) {
        const QString pasta = qEnvironmentVariable(variavel);
        if (!pasta.isEmpty() && QFileInfo(pasta).isDir())
            return pasta;
    }
    for (const char* pasta : {"/var/tmp", "/usr/tmp", "/tmp"})
        if (QFileInfo(QString::fromLatin1(pasta)).isDir())
            return QString::fromLatin1(pasta);
    return u"."_s;
}

/// SQLite's bare "disk I/O error" for a failed write of one of its own files (a temporary
/// file for sorting, a journal), with the cause it leaves out.
QString comCausaSqlite(const QString& mensagem) {
    if (!mensagem.contains(u"disk I/O error"_s))
        return mensagem;
    const QString pasta = pastaTemporariaSqlite();
    const QString causa = causaDaFalhaNaPasta(pasta);
    if (causa.isEmpty())
        return mensagem;
    return u"%1 (gravando um arquivo temporário em %2: %3)"_s.arg(mensagem, pasta, causa);
}

} // namespace

RDevolucaoLote::Falha RDevolucaoLote::falhaDeGravacao(const platform::FileFault& f) {
    int codigo = kFalhou;
    for (const SaidaPorCausa& s : kSaidas)
        if (s.causa == f.kind)
            codigo = s.codigoSaida;
    return {codigo, f.action + u": "_s + causa(f)};
}

RDevolucaoLote::Falha RDevolucaoLote::falha(const std::exception& erro) {
    if (dynamic_cast<const std::invalid_argument*>(&erro))
        return {kRecusado, QString::fromUtf8(erro.what())};
    if (const auto* r = dynamic_cast<const platform::ReportError*>(&erro);
        r && r->fault().isFault())
        return falhaDeGravacao(r->fault());
    return {kFalhou, platform::exceptionMessage(erro)};
}

QString RDevolucaoLote::problemaNoNome(const QString& arquivo) {
    // A control character in a file name is almost always a mistake of quoting, and it would
    // make the printed path ambiguous.
    std::optional<QChar> primeiro;
    for (const QChar c : arquivo)
        if (c.category() == QChar::Other_Control && !primeiro)
            primeiro = c;
    if (!primeiro)
        return {};
    return u"the file name %1 holds a control character (U+%2); choose a name without one"_s.arg(
        mostrado(arquivo), u"%1"_s.arg(primeiro->unicode(), 4, 16, QChar(u'0')).toUpper());
}

RDevolucaoLote::RDevolucaoLote(const QStringList& pedido)
    : RDevolucaoLote([&pedido] {
          QJsonObject itens;
          for (const QString& item : pedido) {
              const qsizetype eq = item.indexOf(u'=');
              if (eq <= 0)
                  recusa(u"malformed request item %1"_s.arg(mostrado(item)));
              const QString nome = item.left(eq).trimmed().toLower();
              if (itens.contains(nome))
                  recusa(u"%1 given twice"_s.arg(mostrado(nome)));
              itens.insert(nome, item.mid(eq + 1));
          }
          return itens;
      }()) {}

RDevolucaoLote::RDevolucaoLote(const QJsonObject& pedido) {
    QHash<QString, QString> valores;
    for (auto it = pedido.constBegin(); it != pedido.constEnd(); ++it) {
        if (!it.value().isString())
            recusa(u"request item %1 is not text"_s.arg(mostrado(it.key())));
        valores.insert(it.key(), it.value().toString());
    }
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        const QString& nome = it.key();
        // Blanks around a value are forgiven; a line break or another control character is
        // not a blank, and makes the value no code or date.
        QString valor = it.value();
        while (valor.startsWith(u' '))
            valor.remove(0, 1);
        while (valor.endsWith(u' '))
            valor.chop(1);
        if (nome == u"layout"_s) {
            const QString v = valor.toUpper();
            if (v != u"A"_s && v != u"S"_s)
                recusa(u"unknown layout %1 (A analytic, S synthetic)"_s.arg(mostrado(valor)));
            m_pedido.analitico = v == u"A"_s;
        } else if (nome == u"quebra"_s) {
            const QString v = valor.toUpper();
            if (v.size() != 1 || !u"DCMP"_s.contains(v))
                recusa(u"unknown break %1 (D, C, M or P)"_s.arg(mostrado(valor)));
            m_pedido.quebra = v.at(0);
        } else if (nome == u"de"_s) {
            m_pedido.dataInicial = leData(nome, valor);
        } else if (nome == u"ate"_s) {
            m_pedido.dataFinal = leData(nome, valor);
        } else if (nome == u"pdf"_s || nome == u"xlsx"_s || nome == u"archive"_s) {
            if (!m_arquivo.isEmpty())
                recusa(u"give one of pdf, xlsx or archive"_s);
            if (valor.isEmpty())
                recusa(u"%1: no file name"_s.arg(nome));
            const QString porque = problemaNoNome(it.value());
            if (!porque.isEmpty())
                recusa(u"%1: %2"_s.arg(nome, porque));
            // The viewer and the print dialog take a ".raf" file for an archive, anything else
            // for another kind of file.
            const bool nomeDeArquivo = platform::ReportArchive::isArchiveName(it.value());
            if (nome == u"archive"_s && !nomeDeArquivo)
                recusa(u"archive: %1 does not end in .raf, the suffix of report archives"_s.arg(
                    mostrado(it.value())));
            if (nome != u"archive"_s && nomeDeArquivo)
                recusa(u"%1: %2 ends in .raf, the suffix of report archives"_s.arg(
                    nome, mostrado(it.value())));
            m_arquivo = it.value();
            m_saida = nome == u"pdf"_s    ? Saida::Pdf
                      : nome == u"xlsx"_s ? Saida::Xlsx
                                          : Saida::Arquivo;
        } else if (nomesCodigos().contains(nome)) {
            static const QRegularExpression inteiro(
                QRegularExpression::anchoredPattern(u"\\d{1,12}"_s));
            if (!inteiro.match(valor).hasMatch())
                recusa(u"%1: %2 is not a code (a whole number, 0 for all)"_s.arg(nome,
                                                                                 mostrado(valor)));
            m_pedido.setCodigo(nomesCodigos().value(nome), valor.toDouble());
            m_empresaInformada = m_empresaInformada || nome == u"empresa"_s;
        } else {
            recusa(u"unknown request item %1"_s.arg(mostrado(nome)));
        }
    }
    for (const char16_t* obrigatorio : {u"layout", u"quebra", u"de", u"ate"})
        if (!valores.contains(QString::fromUtf16(obrigatorio)))
            recusa(u"%1 is missing"_s.arg(QString::fromUtf16(obrigatorio)));
    if (m_arquivo.isEmpty())
        recusa(u"no output file (pdf, xlsx or archive)"_s);
    if (m_pedido.dataFinal < m_pedido.dataInicial)
        recusa(u"A Data Inicial deve ser menor ou igual a Data Final!"_s);
}

RDevolucaoLote::Tempos RDevolucaoLote::gera(const std::function<void(const QString&)>& progresso) {
    // As the window opens: the company filter starts at the session's company.
    if (!m_empresaInformada)
        m_pedido.setCodigo(F::Empresa, EmpresaAtual().toDouble());
    try {
        return m_saida == Saida::Xlsx ? geraXlsx(progresso) : geraPaginas(progresso);
    } catch (const platform::DbError& e) {
        throw platform::DbError(comCausaSqlite(e.message()));
    } catch (const platform::ReportError& e) {
        if (!e.fault().isFault())
            throw;
        throw platform::ReportError(falhaDeGravacao(e.fault()).mensagem, e.fault());
    }
}

RDevolucaoLote::Tempos
RDevolucaoLote::geraPaginas(const std::function<void(const QString&)>& progresso) {
    Tempos t;
    QElapsedTimer relogio;
    relogio.start();
    RDevolucaoRelatorio relatorio(m_pedido);
    RDevolucaoLayout& layout = relatorio.layout();
    relatorio.query().open();
    t.consultaMs = relogio.restart();

    // A value that is no number prints as the data hold it; the user is told where, for a
    // file read by no one before it is sent on. The first ones are named, then counted.
    constexpr qint64 kAvisosNomeados = 20;
    qint64 avisos = 0;
    auto naoNumero = [&](const QString& campo, qint64 linha, const platform::Decimal& valor) {
        ++avisos;
        if (!progresso || avisos > kAvisosNomeados)
            return;
        progresso(
            u"warning: row %1, column %2 holds %3, which is no number; it prints as \"%4\","
            u" and so does every sum that includes it"_s.arg(linha)
                .arg(campo, valor.toString(), platform::FormatMask::formatDecimal({}, valor)));
    };
    platform::ReportGenerator gerador(relatorio.report(), naoNumero);
    std::optional<platform::PdfOutput> pdf;
    std::optional<platform::ReportArchive::Writer> arquivo;
    if (m_saida == Saida::Pdf)
        pdf.emplace(m_arquivo);
    else
        arquivo.emplace(m_arquivo);
    platform::ReportPage pagina;
    while (gerador.nextPage(pagina)) {
        if (pdf)
            pdf->addPage(pagina);
        else
            arquivo->addPage(pagina);
        ++t.paginas;
        if (progresso && t.paginas % 50 == 0)
            progresso(u"page %1"_s.arg(t.paginas));
    }
    if (pdf) {
        pdf->setDocumentInfo(layout.report()->documentTitle(), layout.report()->documentAuthor());
        pdf->commit();
    } else {
        arquivo->commit();
    }
    t.layoutMs = relogio.elapsed();
    t.linhas = gerador.rowCount();
    if (progresso && avisos > kAvisosNomeados)
        progresso(u"warning: %1 more values that are no number, not named above"_s.arg(
            avisos - kAvisosNomeados));
    if (progresso)
        progresso(u"%1 pages written to %2"_s.arg(t.paginas).arg(m_arquivo));
    return t;
}

RDevolucaoLote::Tempos
RDevolucaoLote::geraXlsx(const std::function<void(const QString&)>& progresso) {
    Tempos t;
    QElapsedTimer relogio;
    relogio.start();
    // The same query and refusals as the PDF (an unknown reason or destination is no report);
    // the rows go to the sheet instead of the layout.
    RDevolucaoRelatorio relatorio(m_pedido);
    platform::Query& query = relatorio.query();
    query.open();
    t.consultaMs = relogio.restart();

    platform::Workbook livro;
    livro.setSheetName(0, u"Relatório"_s);
    livro.setFileName(m_arquivo);
    if (!livro.begin())
        throw platform::ReportError(livro.errorString(), livro.fault());
    platform::QuerySheetWriter::Options opcoes;
    if (progresso)
        opcoes.progress = [&progresso](qint64 linhas) { progresso(u"%1 rows"_s.arg(linhas)); };
    t.linhas = platform::QuerySheetWriter::write(query, *livro.sheet(0), opcoes);
    if (t.linhas < 0 || !livro.save()) {
        const platform::ReportError erro(livro.errorString(), livro.fault());
        livro.discard();
        throw erro;
    }
    t.layoutMs = relogio.elapsed();
    if (progresso)
        progresso(u"%1 rows written to %2"_s.arg(t.linhas).arg(m_arquivo));
    return t;
}
