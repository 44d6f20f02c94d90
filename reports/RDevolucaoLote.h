#pragma once

#include "RDevolucaoPedido.h"

#include "platform/db/FileFault.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QJsonObject;

/// The report without a window: the same filters, statements and layouts as the report
/// window, written to a PDF file or a report archive (.raf, the pages of the chosen layout) or
/// to an .xlsx file (the chosen query's rows). Runs on "Data_Base", which the host has handed
/// over through DBSync.
class RDevolucaoLote {
public:
    enum class Saida { Pdf, Xlsx, Arquivo };

    /// Reads a request, an object of named text items: layout (A|S), quebra (D|C|M|P), de and ate
    /// (dd/mm/yyyy), the codes empresa, regiao, agente, tipo_cliente, cliente, linha, produto,
    /// motivo, destino (whole numbers >= 0, default 0), and exactly one of pdf, xlsx or
    /// archive (the output file; only an archive's name ends in ".raf"). Throws
    /// std::invalid_argument with a readable message for anything else: an unknown name, a repeated
    /// one, a value that is not text, an impossible date, a reversed period, a bad code. The output
    /// file's name must hold no control character.
    explicit RDevolucaoLote(const QJsonObject& pedido);
    /// The same request written as "name=value" items (split at the first '=').
    explicit RDevolucaoLote(const QStringList& pedido);

    /// The export's exit codes besides 0 (done).
    static constexpr int kFalhou = 1;   ///< a database, report or file failure
    static constexpr int kRecusado = 2; ///< a request it refuses

    /// How the batch ends when a file could not be written: the exit code and the message,
    /// chosen by the fault's kind and told with its action and system words, never read
    /// back from a writer's message.
    struct Falha {
        int codigoSaida;
        QString mensagem;
    };
    static Falha falhaDeGravacao(const platform::FileFault& causa);
    /// How the batch ends for any failure: a refused request (std::invalid_argument) with
    /// kRecusado, a file that could not be written by falhaDeGravacao(), anything else with
    /// kFalhou and its message.
    static Falha falha(const std::exception& erro);

    /// Why a file name cannot be an output file (empty when it can): a control character,
    /// which would make the path printed for the user ambiguous.
    static QString problemaNoNome(const QString& arquivo);

    const RDevolucaoPedido& pedido() const { return m_pedido; }
    Saida saida() const { return m_saida; }
    const QString& arquivo() const { return m_arquivo; }

    /// Time spent so far, for the batch command's figures (milliseconds).
    struct Tempos {
        qint64 consultaMs = 0; ///< binding, opening and reading rows (for PDF: first row)
        qint64 layoutMs = 0;   ///< laying out and writing pages (PDF) or cells (xlsx)
        int paginas = 0;
        qint64 linhas = 0;
    };

    /// Produces the file. Without an empresa item the company is the session's, as the window
    /// starts with. progress(text) is called now and then (every few pages or rows).
    /// A code of the return reason or destination that does not exist is refused with the
    /// window's own message; database, layout and file errors propagate as exceptions, and no
    /// file is left under the output name then. A file that could not be written is a
    /// platform::ReportError carrying its fault, with the message of falhaDeGravacao().
    Tempos gera(const std::function<void(const QString&)>& progresso = {});

private:
    Tempos geraPaginas(const std::function<void(const QString&)>& progresso);
    Tempos geraXlsx(const std::function<void(const QString&)>& progresso);

    RDevolucaoPedido m_pedido;
    Saida m_saida = Saida::Pdf;
    QString m_arquivo;
    bool m_empresaInformada = false;
};
