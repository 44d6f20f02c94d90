#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <memory>

namespace platform {
class Report;
class ReportElement;
class Query;
} // namespace platform

/// One of the two banded layouts of the returns report ("Analítico" or "Sintético"): A4
/// landscape, page header with logo, title, the ten filter lines and the "VEZ62" box; groups by
/// company, break text and destination with their sums; detail columns; summary "TOTAL";
/// page footer with user, time of printing and page number. Measures in millimetres.
///
/// The window and the batch export build the same layout here, so what they print cannot
/// differ.
class RDevolucaoLayout {
public:
    /// Builds the layout over its query (not owned; it must outlive the layout).
    RDevolucaoLayout(bool analitico, platform::Query* dados);
    ~RDevolucaoLayout();
    RDevolucaoLayout(const RDevolucaoLayout&) = delete;
    RDevolucaoLayout& operator=(const RDevolucaoLayout&) = delete;

    bool analitico() const { return m_analitico; }
    platform::Report* report() const { return m_report.get(); }

    /// The ten run-time header labels (p_empresa ... p_destino, with an "S" suffix in the
    /// synthetic layout), in the order of the filter lines.
    const std::array<platform::ReportElement*, 10>& cabecalho() const { return m_cabecalho; }
    /// Sets the ten header lines, in the order of cabecalho().
    void setCabecalho(const std::array<QString, 10>& linhas);
    /// ppImage1 / ppImage2.
    platform::ReportElement* logo() const { return m_logo; }
    /// ppNomeUsuario / NomeUsuarioS.
    platform::ReportElement* nomeUsuario() const { return m_nomeUsuario; }

    /// Reads the current session company's logo (an empty picture when there is none) and the
    /// database user's name. Call before the report's query opens: a streamed PostgreSQL result
    /// allows no other statement on the connection until it is read to the end.
    void leDadosDaSessao();
    /// What the before-print event of both layouts does: puts the logo and the user's name
    /// read by leDadosDaSessao() into ppImage / the user-name label (reading them first if
    /// that has not been done).
    void preencheAntesDeImprimir();

    /// Name of the report component: "ppReportAnalitico" / "ppReportSintetico".
    QString nome() const;

private:
    void montaCabecalhoPagina();
    void montaGrupos();
    void montaDetalhe();
    void montaRodape();

    bool m_analitico;
    std::unique_ptr<platform::Report> m_report;
    std::array<platform::ReportElement*, 10> m_cabecalho{};
    platform::ReportElement* m_logo = nullptr;
    platform::ReportElement* m_nomeUsuario = nullptr;
    bool m_lido = false;
    QImage m_logoSessao;
    QString m_usuarioSessao;
};
