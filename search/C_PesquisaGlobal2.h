#pragma once

#include <QDialog>

/// Module-wide search dialog, created at load and released by LibExit. Its search behaviour
/// comes with the search-dialog work; until then it is an empty window.
class TF_PesquisaGlobal2 : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
