/*
 * Builds the main window around a centred label with the database text, and a menu whose two
 * report entries differ only in the modal flag they pass to openReport(), which forwards it to the
 * module loader. The loader is held by reference and not owned, so it has to outlive the window.
 */
#include "HostWindow.h"

#include "ModuleLoader.h"

#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

HostWindow::HostWindow(ModuleLoader& module, const QString& databaseText, QWidget* parent)
    : QMainWindow(parent), m_module(module) {
    setWindowTitle(QStringLiteral("Velta ERP"));
    resize(800, 500);
    auto* label = new QLabel(QStringLiteral("Velta ERP — %1").arg(databaseText), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);

    QMenu* reports = menuBar()->addMenu(QStringLiteral("&Relatórios"));
    QAction* modal = reports->addAction(QStringLiteral("Devoluções Produto Acabado por Destino"));
    modal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(modal, &QAction::triggered, this, [this] { openReport(true); });
    QAction* modeless =
        reports->addAction(QStringLiteral("Devoluções Produto Acabado por Destino (não modal)"));
    connect(modeless, &QAction::triggered, this, [this] { openReport(false); });
    reports->addSeparator();
    QAction* quit = reports->addAction(QStringLiteral("&Sair"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    statusBar()->showMessage(databaseText);
}

void HostWindow::openReport(bool modal) {
    try {
        m_module.openReport(modal);
    } catch (const std::exception& e) {
        // Caught here because openReport() runs from a menu signal, and Qt does not support
        // exceptions travelling through its event loop. The window stays usable after the message.
        QMessageBox::critical(this, QStringLiteral("Velta ERP"), QString::fromUtf8(e.what()));
    }
}
