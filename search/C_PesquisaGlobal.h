#pragma once

#include <QDialog>

/// Module-wide search dialog, created at load and released by LibExit. Its search behaviour
/// comes with the search-dialog work; until then it is an empty window.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
