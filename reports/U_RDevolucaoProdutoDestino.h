#pragma once

#include <QDialog>

/// The report window "Devoluções Produto Acabado por Destino". Its filters and report
/// generation come with the report work; for now it is the bare window.
class TF_RDevolucaoProdutoDestino : public QDialog {
    Q_OBJECT
public:
    explicit TF_RDevolucaoProdutoDestino(QWidget* owner = nullptr);
};

/// The report window most recently created by the host's call.
extern TF_RDevolucaoProdutoDestino* F_RDevolucaoProdutoDestino;

/// Shows a created report window. Modal: only when the server's clock is within 3 hours of
/// the workstation's (otherwise a warning and no window), and the window is destroyed
/// afterwards. Non-modal: shown at once; closing hides it.
void ExibirFormulario(TF_RDevolucaoProdutoDestino* form, bool modal);

/// True when the server and workstation clocks differ by more than 3 hours.
bool RelogioServidorDivergente(const QDateTime& servidor, const QDateTime& local);
