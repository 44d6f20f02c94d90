// The batch export beside the host's three: the report without a display, to PDF or .xlsx.
#include "reports/RDevolucaoLote.h"

#include "VeltaModuleApi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <exception>

namespace {

void copia(const QString& texto, char* destino, int tamanho) {
    if (!destino || tamanho <= 0)
        return;
    const QByteArray b = texto.toUtf8();
    const int n = qMin(int(b.size()), tamanho - 1);
    std::memcpy(destino, b.constData(), size_t(n));
    destino[n] = '\0';
}

} // namespace

extern "C" {

/// Writes the report after DBSync. The request is a JSON object of named text items (UTF-8;
/// see RDevolucaoLote): a file name travels as one JSON string, whatever characters it holds.
/// Returns 0 on success; 2 for a request it refuses, 1 for any other failure, with the message in
/// `erro` (UTF-8, cut to `tamanhoErro` bytes with its terminating zero). `tempos`, when given,
/// receives query ms, layout ms, pages and rows.
Q_DECL_EXPORT int Ex_RDevolucaoProdutoDestinoLote(const char* pedidoUtf8, VeltaProgresso progresso,
                                                  void* contexto, char* erro, int tamanhoErro,
                                                  long long* tempos) {
    copia(QString(), erro, tamanhoErro);
    try {
        QJsonParseError erroJson;
        const QJsonDocument documento =
            QJsonDocument::fromJson(QByteArray(pedidoUtf8 ? pedidoUtf8 : ""), &erroJson);
        if (erroJson.error != QJsonParseError::NoError || !documento.isObject()) {
            copia(QStringLiteral("the request is not a JSON object (%1)")
                      .arg(erroJson.error != QJsonParseError::NoError
                               ? erroJson.errorString()
                               : QStringLiteral("other JSON")),
                  erro, tamanhoErro);
            return RDevolucaoLote::kRecusado;
        }
        RDevolucaoLote lote(documento.object());
        const RDevolucaoLote::Tempos t = lote.gera([&](const QString& texto) {
            if (progresso)
                progresso(contexto, texto.toUtf8().constData());
        });
        if (tempos) {
            tempos[0] = t.consultaMs;
            tempos[1] = t.layoutMs;
            tempos[2] = t.paginas;
            tempos[3] = t.linhas;
        }
        return 0;
    } catch (const std::exception& e) {
        const RDevolucaoLote::Falha f = RDevolucaoLote::falha(e);
        copia(f.mensagem, erro, tamanhoErro);
        return f.codigoSaida;
    } catch (...) {
        copia(QStringLiteral("unknown failure"), erro, tamanhoErro);
        return RDevolucaoLote::kFalhou;
    }
}

} // extern "C"
