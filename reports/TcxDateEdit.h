#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QMenu;
class QToolButton;

/// A date field: masked input in the module's short date format ("dd/mm/yyyy"; an empty field
/// shows the blank mask "  /  /    ") and a calendar drop-down, optionally with Clear and
/// Today buttons.
class TcxDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget* owner = nullptr, bool botoesLimparHoje = false);

    /// The text as shown, blanks included ("  /  /    " when empty).
    QString Text() const;
    /// The date typed; invalid when the text is not a whole, real date.
    QDate Date() const;
    /// Shows the date; an invalid date empties the field.
    void setDate(const QDate& date);
    void clear();
    /// Types text into the field as the user would (for the mask, digits only).
    void setText(const QString& text);

    QLineEdit* editor() const { return m_edit; }
    /// The drop-down's Clear and Today buttons (nullptr without them).
    QToolButton* botaoLimpar() const { return m_limpar; }
    QToolButton* botaoHoje() const { return m_hoje; }

private:
    void abreCalendario();
    /// Clear and Today in the words of the active translation file ("cxSDatePopupClear",
    /// "cxSDatePopupToday"), else the module's own.
    void traduzBotoes();

    QLineEdit* m_edit;
    QToolButton* m_botao;
    QMenu* m_menu;
    QCalendarWidget* m_calendario;
    QToolButton* m_limpar = nullptr;
    QToolButton* m_hoje = nullptr;
};
