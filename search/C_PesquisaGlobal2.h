#pragma once

#include "SearchDialogBase.h"

class QPushButton;

/// A search dialog of the same scheme as TF_PesquisaGlobal5 without an ordering argument,
/// without ROWID handling and without the automatic choice of a single hit. Its comparison
/// list starts with "Contendo".
class TF_PesquisaGlobal2 : public SearchDialogBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);

    QPushButton* B_Pesquisa = nullptr;

    /// As TF_PesquisaGlobal5::Open without OrderField; DefaultOperator counts this dialog's
    /// list (1 "Contendo", 2 "Iniciado", 3 "Finalizado", 4 "=" ...).
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style);

    /// Replaces the filter line and reopens; the list stays open whatever it holds.
    void B_PesquisaClick(QObject* Sender);
    void DBGrid1KeyDown(QObject* Sender, int Key);
    void FormShow(QObject* Sender);

    /// The comparison box's items, in this dialog's order. A function, not a static list:
    /// the start-up block builds dialogs while the library's statics may be uninitialised.
    static QStringList comparisons();

protected:
    void runSearch() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
