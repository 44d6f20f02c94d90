#include "U_RDevolucaoProdutoDestino.h"

#include "data/QueryHelpers.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/Prompts.h"

TF_RDevolucaoProdutoDestino* F_RDevolucaoProdutoDestino = nullptr;

TF_RDevolucaoProdutoDestino::TF_RDevolucaoProdutoDestino(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_RDevolucaoProdutoDestino"));
    setWindowTitle(QStringLiteral("Devoluções Produto Acabado por Destino"));
    resize(645, 424);
}

bool RelogioServidorDivergente(const QDateTime& servidor, const QDateTime& local) {
    // Whole milliseconds, not day fractions: exactly 3 hours must pass on every platform.
    constexpr qint64 limit = 3 * 3600 * 1000;
    const qint64 diff = local.msecsTo(servidor);
    return diff > limit || diff < -limit;
}

void ExibirFormulario(TF_RDevolucaoProdutoDestino* form, bool modal) {
    if (!modal) {
        form->show();
        return;
    }
    struct Destroy {
        TF_RDevolucaoProdutoDestino* form;
        ~Destroy() {
            if (F_RDevolucaoProdutoDestino == form)
                F_RDevolucaoProdutoDestino = nullptr;
            // Through the factory's counterpart, so the form's destroy chain runs first.
            platform::Application::instance().destroyForm(form);
        }
    } destroy{form};
    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = platform::workstationNow();
    if (RelogioServidorDivergente(servidor, local)) {
        platform::Prompts::warning(
            QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    platform::Prompts::exec(form);
}
