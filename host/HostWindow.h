#pragma once

#include <QMainWindow>

class ModuleLoader;

/// The ERP host's main window: a menu that opens the module's report window, modal or not.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(ModuleLoader& module, const QString& databaseText, QWidget* parent = nullptr);

    void openReport(bool modal);

private:
    ModuleLoader& m_module;
};
