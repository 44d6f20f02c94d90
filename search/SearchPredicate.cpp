/*
 * Turns a comparison item and a typed word into predicate text plus the value to bind. build()
 * trims the word, then picks a branch by the exact item text. The two results belong together: the
 * text refers to the parameter by the name paramName() gives, so the value has to be bound under
 * that same name.
 */
#include "SearchPredicate.h"

#include <stdexcept>

QString SearchPredicate::paramName() {
    return QStringLiteral("VALOR_PESQUISA");
}

QString SearchPredicate::trimmedValue(const QString& value) {
    qsizetype from = 0;
    qsizetype to = value.size();
    // A word of blanks only ends with from equal to to, so the result is empty; " ab " gives from
    // 1 and to 3, hence mid(1, 2).
    while (from < to && value.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && value.at(to - 1).unicode() <= 0x20)
        --to;
    return value.mid(from, to - from);
}

SearchPredicate SearchPredicate::build(const QString& comparison, const QString& value) {
    const QString v = trimmedValue(value);
    const QString param = QLatin1Char(':') + paramName();
    const QString like = QStringLiteral("LIKE ") + param;
    SearchPredicate p;
    QString bound;
    if (comparison == QLatin1String("Contendo")) {
        p.text = like;
        bound = QLatin1Char('%') + v + QLatin1Char('%');
    } else if (comparison == QLatin1String("Iniciado")) {
        p.text = like;
        bound = v + QLatin1Char('%');
    } else if (comparison == QLatin1String("Finalizado")) {
        p.text = like;
        bound = QLatin1Char('%') + v;
    } else {
        static const QStringList operators{QStringLiteral("="),  QStringLiteral("<"),
                                           QStringLiteral("<="), QStringLiteral(">"),
                                           QStringLiteral(">="), QStringLiteral("<>")};
        if (!operators.contains(comparison))
            throw std::invalid_argument("Unknown search comparison: " + comparison.toStdString());
        p.text = comparison + QLatin1Char(' ') + param;
        // Only this branch can leave bound empty, since the LIKE items add a percent sign: an
        // empty word binds "%%" with "Contendo" but Null with "=".
        bound = v;
    }
    // The host's database stores an empty text as Null: "= ''" finds nothing there.
    p.value = bound.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(bound);
    return p;
}
